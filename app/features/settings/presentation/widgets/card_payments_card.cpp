/*
 * Builds a card whose controls return to their starting state after each use: the switch goes back
 * to off and both drop-downs to their first entry. The handlers touch only their own control, so
 * nothing is stored or passed to the page.
 */
#include "features/settings/presentation/widgets/card_payments_card.h"

#include "components/choice_combo_box.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using settingsview::settingItem;

CardPaymentsCard::CardPaymentsCard(QWidget* parent)
    : SectionCard(QStringLiteral("Pagos Con Tarjeta"), QStringLiteral("cardPaymentsCard"), parent) {
    auto* enable = settingsview::switchControl(QStringLiteral("cardPaymentsSwitch"), false);
    // A tap makes the switch true and the handler makes it false again; with signals blocked, that
    // reset does not call the handler a second time.
    connect(enable, &QCheckBox::toggled, enable, [enable](bool) {
        QSignalBlocker block(enable);
        enable->setChecked(false);  // changes nothing
    });
    rows()->addWidget(settingItem(QStringLiteral("Habilitar Pago Con Tarjetas"),
                                  QStringLiteral("Permitir pagos con tarjeta de crédito/débito"), enable));
    // activated reports only user choices, so going back to index 0 does not set it off again.
    auto fixedCombo = [](const QStringList& items) {
        auto* c = new components::ChoiceComboBox;
        c->addItems(items);
        c->setMinimumWidth(180);
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [c](int) { c->setCurrentIndex(0); });
        return c;
    };
    rows()->addWidget(settingItem(QStringLiteral("Banco"), QStringLiteral("Seleccionar banco"),
                                  fixedCombo({QStringLiteral("Mercado Libre"), QStringLiteral("Otro Banco")})));
    rows()->addWidget(settingItem(QStringLiteral("Terminal"), QStringLiteral("Seleccionar terminal"),
                                  fixedCombo({QStringLiteral("Modelo Serial"), QStringLiteral("Otro Modelo")})));
    rows()->addWidget(settingsview::button(QStringLiteral("Guardar"), "primary", QStringLiteral("cardPaymentsSave")));
}
