/*
 * Lets the cashier choose the active warehouse and the cash, card and transfer registers. The auth
 * cubit holds the lists and the choices; the card keeps no copy and rebuilds its rows on every
 * auth state. A pick goes straight to the cubit's matching select method, and the card shows the
 * result when the next state arrives. The cubit is held by reference, so it has to outlive the
 * card.
 */
#include "features/settings/presentation/widgets/operational_parameters_card.h"

#include "components/choice_combo_box.h"
#include "components/label.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "viewkit/bindings.h"

#include <QLabel>
#include <QVBoxLayout>

using components::wrappedLabel;

OperationalParametersCard::OperationalParametersCard(AuthCubit& auth, QWidget* parent)
    : SectionCard(QStringLiteral("Parametros de Operacion"), QStringLiteral("operationalCard"), parent), auth_(auth) {
    // The body separates the rows from the card's title, so clearing them leaves the title in
    // place; body_ must be set before the first rebuild.
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    rows()->addWidget(body);
    rebuild();
    viewkit::listen(body, auth, [this](const AuthState&) { rebuild(); });
}

void OperationalParametersCard::rebuild() {
    settingsview::clearRows(body_);
    AuthCubit* a = &auth_;
    // ids points into the cubit and is read only during this rebuild, while select tells the
    // shared loop which choice to change.
    struct Row {
        QString label, help, name;
        const std::vector<std::string>* ids;
        std::optional<std::string> active;
        bool warehouse;
        void (AuthCubit::*select)(const std::optional<std::string>&);
    };
    const Row rows[] = {
        {"Almacén Activo", "Define el almacén del que se descontará el inventario de cada venta.", "warehouseCombo",
         &a->availableWarehouses(), a->activeWarehouse(), true, &AuthCubit::selectWarehouse},
        {"Caja de Efectivo", "Se utiliza exclusivamente para cobros y movimientos en efectivo.", "cashCombo",
         &a->cashRegisters(), a->activeCash(), false, &AuthCubit::selectCashRegister},
        {"Caja de Tarjeta", "Se utiliza exclusivamente para ventas cobradas con tarjeta.", "debitCombo",
         &a->debitRegisters(), a->activeDebit(), false, &AuthCubit::selectDebitRegister},
        {"Caja de Transferencia", "Se utiliza exclusivamente para pagos mediante transferencia.", "transferCombo",
         &a->transferRegisters(), a->activeTransfer(), false, &AuthCubit::selectTransferRegister},
    };
    for (const Row& r : rows) {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 6);
        v->setSpacing(4);
        v->addWidget(wrappedLabel(r.label, "title"));
        auto* combo = new components::ChoiceComboBox;
        combo->setObjectName(r.name);
        const std::vector<std::string> ids = *r.ids;
        for (const std::string& id : ids)
            combo->addItem(QString::fromStdString(r.warehouse ? a->warehouseName(id) : a->registerName(id)),
                           QString::fromStdString(id));
        // Stays at -1, with nothing selected, when the active id is absent or not in the list;
        // with ids "a" and "b" and "b" active it becomes 1.
        int selected = -1;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (r.active && ids[i] == *r.active) selected = static_cast<int>(i);
        combo->setCurrentIndex(selected);
        if (ids.empty()) {
            combo->setEnabled(false);
            combo->setPlaceholderText(QStringLiteral("Sin asignación"));
        }
        // A copy for the handler, which outlives the rows array.
        auto select = r.select;
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                         [a, combo, select](int i) { (a->*select)(combo->itemData(i).toString().toStdString()); });
        v->addWidget(combo);
        QLabel* help =
            ids.empty() ? wrappedLabel("🔒 " + r.help + " Sin asignación: esta operación estará bloqueada.", "blocked")
                        : wrappedLabel("ℹ️ " + r.help, "help");
        v->addWidget(help);
        body_->addWidget(box);
    }
    // One empty warehouse list is enough for the notice, but registers count only when all three
    // lists are empty.
    if (a->availableWarehouses().empty() ||
        (a->cashRegisters().empty() && a->debitRegisters().empty() && a->transferRegisters().empty())) {
        auto* notice = wrappedLabel(QStringLiteral("Sin almacén/caja asignada. Operación restringida."), "restricted");
        notice->setObjectName(QStringLiteral("restrictedNotice"));
        body_->addWidget(notice);
    }
}
