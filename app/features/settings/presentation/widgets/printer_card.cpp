/*
 * Draws the printer rows from scratch out of each PrinterChoice it is given; the card keeps no
 * copy of the choice. setChoice empties the body, adds the sales row, and goes on to the
 * drop-downs and test buttons only when the stored choices are loaded and no detection runs. Taps
 * go out through actions_, and a new look comes back only through another setChoice.
 */
#include "features/settings/presentation/widgets/printer_card.h"

#include "components/choice_combo_box.h"
#include "components/label.h"

#include <QPushButton>
#include <QVBoxLayout>

using settingsview::button;
using settingsview::settingItem;

PrinterCard::PrinterCard(Actions actions, QWidget* parent)
    : SectionCard(QStringLiteral("🖨️ Configuración de Impresoras"), QStringLiteral("printerCard"), parent),
      actions_(std::move(actions)) {
    // The changing rows get a body of their own, because clearing rows() itself would also take
    // out the card's header.
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    rows()->addWidget(body);
}

void PrinterCard::setChoice(const PrinterChoice& choice) {
    // The rows come and go on a shown page: they take their looks before the layout measures them.
    struct PolishRows {
        QWidget* body;
        // Runs when setChoice leaves, by the early return as well as at the end, so the rows added
        // on either path are covered.
        ~PolishRows() {
            for (QWidget* w : body->findChildren<QWidget*>()) w->ensurePolished();
        }
    } polish{body_->parentWidget()};
    // A tap on a button in these rows may lead back here through its action; the rows are deleted
    // only later, in the event loop, so that button outlives its own handler.
    settingsview::clearRows(body_);
    QWidget* trailing = nullptr;
    if (choice.detecting) {
        trailing = components::wrappedLabel(QStringLiteral("…"), "title");
        trailing->setObjectName(QStringLiteral("detectingIndicator"));
    } else {
        auto* refresh = button(QStringLiteral("⟳"), "tool", QStringLiteral("refreshPrintersButton"));
        connect(refresh, &QPushButton::clicked, this, [this] {
            if (actions_.refresh) actions_.refresh();
        });
        trailing = refresh;
    }
    auto* salesRow = settingItem(QStringLiteral("Impresora para Tickets de Venta"), choice.sales, trailing);
    salesRow->setObjectName(QStringLiteral("salesPrinterRow"));
    body_->addWidget(salesRow);
    if (!choice.loaded || choice.detecting) return;

    auto combo = [this, &choice](const QString& name, const QString& chosen, bool sales) {
        auto* c = new components::ChoiceComboBox;
        c->setObjectName(name);
        c->addItems(choice.entries);
        // A printer missing from the entries gives index -1, which leaves the drop-down with
        // nothing selected instead of the first entry that addItems selects.
        c->setCurrentIndex(static_cast<int>(choice.entries.indexOf(chosen)));
        // activated comes only from the cashier's pick, so setting the index above reports no
        // choice. The handler outlives `choice`, so it reads the text from the drop-down itself.
        connect(c, qOverload<int>(&QComboBox::activated), this, [this, c, sales](int i) {
            if (actions_.choose) actions_.choose(sales, c->itemText(i));
        });
        return c;
    };
    // Said under the drop-down of a choice that is not stored yet.
    auto notSaved = [this](bool unsaved, const QString& name) {
        if (!unsaved) return;
        auto* note = components::wrappedLabel(
            QStringLiteral("⚠️ Sin guardar: toca 💾 para imprimir en esta impresora."), "unsaved");
        note->setObjectName(name);
        body_->addWidget(note);
    };
    auto test = [this](const QString& text, const QString& name, bool sales) {
        auto* b = button(text, "", name);
        connect(b, &QPushButton::clicked, this, [this, sales] {
            if (actions_.test) actions_.test(sales);
        });
        return b;
    };
    body_->addWidget(combo(QStringLiteral("salesPrinterCombo"), choice.sales, true));
    notSaved(choice.salesUnsaved, QStringLiteral("salesPrinterUnsaved"));
    body_->addWidget(test(QStringLiteral("Probar Tickets de Venta"), QStringLiteral("testSalesButton"), true));
    body_->addSpacing(8);
    auto* kitchenRow = settingItem(QStringLiteral("Impresora para Órdenes de Cocina"), choice.kitchen);
    kitchenRow->setObjectName(QStringLiteral("kitchenPrinterRow"));
    body_->addWidget(kitchenRow);
    body_->addWidget(combo(QStringLiteral("kitchenPrinterCombo"), choice.kitchen, false));
    notSaved(choice.kitchenUnsaved, QStringLiteral("kitchenPrinterUnsaved"));
    body_->addWidget(test(QStringLiteral("Probar Órdenes de Cocina"), QStringLiteral("testKitchenButton"), false));
}
