// The driver's steps behind the sales screen: the register panel, the orders view, the menu page and the
// settings.
#include "app/my_app.h"
#include "app/shift/shift_driver.h"
#include "cloud/firestore.h"
#include "components/my_text_field.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/cajas/presentation/pages/cash_close_widget.h"
#include "features/cajas/presentation/pages/register_details_widget.h"
#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/orders/presentation/pages/order_card.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/organization/presentation/pages/dashboard_page.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/grid/category_bar.h"
#include "features/pos/presentation/grid/product_grid.h"
#include "features/pos/presentation/grid/sales_catalog_panel.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/pages/pos_menu_page.h"
#include "features/pos/presentation/pages/pos_page.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "features/pos/presentation/widgets/menu_product_tile.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "support/terminal_app.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace shift {

using namespace std::chrono_literals;

// ---- register panel --------------------------------------------------------------------------------------

RegisterDetailsWidget* ShiftDriver::openRegisterPanel() {
    // fail() yields a bool, so the comma operator records the reason first and then returns the
    // null pointer this step owes its caller.
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown"), nullptr;
    if (!tap(home->actionButton("Caja"), "Caja")) return nullptr;
    RegisterDetailsWidget* panel = nullptr;
    // The wait's own result is dropped and the condition asked again below: the panel can be on
    // top while its figures are still missing, and the caller must then get null, not a
    // half-filled panel.
    wait([&] {
        panel = dynamic_cast<RegisterDetailsWidget*>(app_->navigator()->top());
        return panel && panel->figuresShown();
    });
    if (!panel || !panel->figuresShown()) fail("the register panel did not show its figures");
    return panel && panel->figuresShown() ? panel : nullptr;
}

// Needs the panel on top of the navigator and in its "closed" view, as openRegisterPanel() leaves
// it for a register not yet opened. The same panel object turns to "open", so the pointer taken
// here serves to the end.
bool ShiftDriver::openRegister(const QString& keys) {
    auto* panel = dynamic_cast<RegisterDetailsWidget*>(app_->navigator()->top());
    if (!panel || panel->currentView() != "closed") return fail("the closed register panel is not shown");
    if (!tapKeys(panel, keys) || !tapIn(panel, "RegisterOpenButton")) return false;
    if (!waitNotice("Caja abierta correctamente.")) return false;
    // The notice alone is not enough: transferToHub() and countAndClose() refuse a panel whose
    // view is not "open", so the step ends once the view has turned and its figures are in. When
    // the wait runs out, fail() stores the reason and supplies the false.
    return wait([&] { return panel->currentView() == "open" && panel->figuresShown(); }) ||
           fail("the panel did not turn to the open register");
}

bool ShiftDriver::transferToHub(const QString& keys) {
    auto* panel = dynamic_cast<RegisterDetailsWidget*>(app_->navigator()->top());
    if (!panel || panel->currentView() != "open") return fail("the open register panel is not shown");
    if (!tapIn(panel, "RegisterTransferButton")) return false;
    QDialog* d = waitDialog("TransferDialog");
    if (!d) return false;
    // No hub is picked here; the step relies on the list preselecting its first row. An empty
    // QComboBox has the current index -1, so with no hubs this wait runs out and is reported as
    // such.
    if (!wait([&] {
            auto* list = d->findChild<QComboBox*>("TransferHubList");
            return list && list->isVisible() && list->currentIndex() == 0;
        }))
        return fail("no hub to transfer to");
    // The keys are looked for inside the dialog, not in the panel that is still open beneath it.
    if (!tapKeys(d, keys)) return false;
    // Grabbed before the submit, since a successful submit closes the dialog.
    grabDialog("TransferDialog", "transfer_to_hub");
    if (!tapIn(d, "TransferSubmit")) return false;
    // The closing of the dialog is the sign of success here; no notice is awaited.
    return wait([&] { return dialog("TransferDialog") == nullptr; }) || fail("the transfer dialog stayed open");
}

// Goes from the open panel to the count page, through its confirmation and back. The panel stays
// in the navigator under the count page, which is why its pointer is kept for the last check.
bool ShiftDriver::countAndClose(const Counts& counted) {
    auto* panel = dynamic_cast<RegisterDetailsWidget*>(app_->navigator()->top());
    if (!panel || panel->currentView() != "open") return fail("the open register panel is not shown");
    if (!tapIn(panel, "RegisterCashCloseButton")) return false;
    CashCloseWidget* page = nullptr;
    // The assignment inside the condition keeps the page for the steps below. The cast gives null
    // as long as the panel is still the top page.
    if (!wait([&] { return (page = dynamic_cast<CashCloseWidget*>(app_->navigator()->top())) != nullptr; }))
        return fail("the cash count did not open");
    Counts rows;
    // The count page names its dollar row differently from the count dialogs. Counts of {"500": 2,
    // "dollar1": 3} become {"500": 2, "USD1": 3}, typed into CountRow500Field and
    // CountRowUSD1Field. The other keys pass unchanged.
    for (const auto& [key, n] : counted) rows[key == "dollar1" ? QStringLiteral("USD1") : key] = n;
    if (!typeCounts(page, rows, "CountRow%1Field")) return false;
    grab("cash_count");
    if (!tapIn(page, "CashCloseButton")) return false;
    QDialog* confirm = waitDialog("CashCloseConfirm");
    if (!confirm) return false;
    grabDialog("CashCloseConfirm", "cash_count_confirm");
    if (!tapIn(confirm, "CashCloseConfirmGo") || !waitNotice("Arqueo registrado y caja cerrada.")) return false;
    // Compares pointers: the very panel the step started from must be on top again, now showing
    // its closed view. Waiting for the notice alone could return with the count page still on top.
    return wait([&] { return app_->navigator()->top() == panel && panel->currentView() == "closed"; }) ||
           fail("the panel did not turn to the closed register");
}

bool ShiftDriver::leaveRegisterPanel() {
    auto* panel = dynamic_cast<RegisterDetailsWidget*>(app_->navigator()->top());
    if (!panel) return fail("the register panel is not shown");
    // The two views have back buttons with different names. Any view other than "open" is treated
    // as the closed one.
    const char* back = panel->currentView() == "open" ? "RegisterOpenBack" : "RegisterClosedBack";
    if (!tapIn(panel, back)) return false;
    return wait([&] { return terminal() != nullptr; }) || fail("the terminal did not come back");
}

// ---- orders view -----------------------------------------------------------------------------------------

OrdersPosPage* ShiftDriver::ordersView() const {
    // Null both when the terminal is not shown and when another of its entries is selected, so
    // callers need a single check.
    PosPage* pos = terminal();
    return pos ? dynamic_cast<OrdersPosPage*>(pos->currentPage()) : nullptr;
}

OrderCard* ShiftDriver::card(const std::string& orderId) const {
    OrdersPosPage* page = ordersView();
    if (!page) return nullptr;
    // Looks through the columns numbered 0 to 2 and returns the first card with that order id. The
    // pointer is good for immediate use; after events have run, look the card up again.
    for (int c = 0; c < 3; ++c)
        for (OrderCard* card : page->cardsOf(static_cast<ordersview::Column>(c)))
            if (card->model().order.id == orderId) return card;
    return nullptr;
}

// Waits until the order is in the given column and in no other; with no column given, until it is
// in none of the three. A hidden orders view does not count as absence: the condition stays false
// until the view is shown.
bool ShiftDriver::waitCard(const std::string& orderId, std::optional<ordersview::Column> column) {
    const bool ok = wait([&] {
        OrdersPosPage* page = ordersView();
        if (!page) return false;
        for (int c = 0; c < 3; ++c) {
            bool here = false;
            for (OrderCard* card : page->cardsOf(static_cast<ordersview::Column>(c)))
                here |= card->model().order.id == orderId;
            // Expected and found must agree for every column. For column 1 the pattern has to be
            // false, true, false, so a card still in column 0, or shown in two columns at once,
            // keeps the wait going. Without a column the pattern is false three times.
            if (here != (column && static_cast<int>(*column) == c)) return false;
        }
        return true;
    });
    return ok || fail("the order " + QString::fromStdString(orderId) + " is not where expected");
}

bool ShiftDriver::tapCardButton(const std::string& orderId, const QString& name) {
    // A card is drawn anew when its order changes: take the one shown once the button is there.
    QWidget* button = nullptr;
    // This button serves as the signal that the card is ready and is not the one tapped. The
    // wait's result is dropped because the lookup further down decides what goes to tap().
    wait([&] {
        OrderCard* c = card(orderId);
        button = c ? visible<QWidget>(c, name) : nullptr;
        return button != nullptr;
    });
    // Lets pending redraws run, then finds card and button afresh; a pointer from before the pause
    // could belong to a card already replaced.
    testsupport::spinFor(30ms);
    OrderCard* c = card(orderId);
    return tap(c ? visible<QWidget>(c, name) : nullptr, name + " of the order " + QString::fromStdString(orderId));
}

// Ends with the tap and does not follow the card; use waitCard() to see where the order goes.
bool ShiftDriver::finishOrder(const std::string& orderId) { return tapCardButton(orderId, "finishOrderButton"); }

bool ShiftDriver::payOrderCounted(const std::string& orderId, const Counts& received, const Counts& change) {
    if (!tapCardButton(orderId, "payOrderButton")) return false;
    QDialog* cash = waitDialog("CashBreakdownDialog");
    // The conditions run left to right, so the confirm button is tapped after all the bills are
    // counted, and a failed count leaves the dialog unconfirmed.
    if (!cash || !tapCounts(cash, received, "CountField_%1", "CountPlus_%1") || !tapIn(cash, "ConfirmButton"))
        return false;
    // An empty map means no change is due and no second dialog is awaited. A map such as {"100":
    // 0} is not empty and still waits for the change dialog.
    if (!change.empty()) {
        QDialog* back = waitDialog("ChangeBreakdownDialog");
        if (!back || !tapCounts(back, change, "CountField_%1", "CountPlus_%1")) return false;
        grabDialog("ChangeBreakdownDialog", "order_change_counted");
        if (!tapIn(back, "ConfirmButton")) return false;
    }
    return waitNotice("✅ Pago registrado correctamente.");
}

bool ShiftDriver::cancelOrder(const std::string& orderId, int reasonChip) {
    // Looked up without waiting, so the card must already be on screen; call waitCard() first if
    // the order is new. It serves to choose the button, and tapCardButton() finds the card again
    // for the tap.
    OrderCard* c = card(orderId);
    if (!c) return fail("no card for the order");
    // A card offers one of two cancel buttons. When the plain one is not visible the name for a
    // paid order is used, and both lead to the same dialog.
    if (!tapCardButton(orderId,
                       visible<QWidget>(c, "cancelOrderButton") ? "cancelOrderButton" : "cancelPaidOrderButton"))
        return false;
    QDialog* d = waitDialog("CancelOrderDialog");
    if (!d || !tapIn(d, QStringLiteral("cancelReasonChip_%1").arg(reasonChip))) return false;
    grabDialog("CancelOrderDialog", "cancel_with_refund");
    if (!tapIn(d, "confirmCancelButton")) return false;
    return waitNotice("Orden cancelada correctamente.");
}

bool ShiftDriver::requestInvoice(const std::string& orderId, const QString& contactName) {
    if (!tapCardButton(orderId, "invoiceButton")) return false;
    SelectContactForInvoicePage* page = nullptr;
    // The page being on top is not enough: its customers may come later, and a visible invoice
    // button shows that at least one row is there.
    if (!wait([&] {
            page = dynamic_cast<SelectContactForInvoicePage*>(app_->navigator()->top());
            return page && visible<QWidget>(page, "invoiceContactButton");
        }))
        return fail("the invoice page did not list its customers");
    testsupport::spinFor(900ms);  // the entrance plays before the grab
    grab("invoice_customer");
    // The customer's own row: the labels around its button, up to where another customer's button starts.
    QWidget* row = nullptr;
    for (QWidget* b : page->findChildren<QWidget*>("invoiceContactButton")) {
        // Climbs from the button through its parents, looking for a label with exactly the
        // customer's name. It stops below the page itself, so with a single customer the page's
        // own labels are not searched from there.
        for (QWidget* p = b->parentWidget(); p && p != page && !row; p = p->parentWidget()) {
            // An ancestor holding two buttons spans several customers, and a name found there
            // could belong to a neighbour. The test comes before the labels are read, so such an
            // ancestor is not searched.
            if (p->findChildren<QWidget*>("invoiceContactButton").size() > 1) break;
            for (QLabel* l : p->findChildren<QLabel*>())
                if (l->text() == contactName) row = b;
        }
        // The first match wins when two customers share a name. Without a match the row stays null
        // and that goes on to tap().
        if (row) break;
    }
    if (!tap(row, "Facturar a " + contactName)) return false;
    QDialog* options = waitDialog("InvoiceOptionsDialog");
    if (!options) return false;
    grabDialog("InvoiceOptionsDialog", "invoice_options");
    if (!tapIn(options, "invoiceOptionsGenerate")) return false;
    if (!waitNotice("✔ Factura creada exitosamente")) return false;
    // The invoice page sits over the terminal, so the step ends when the terminal is back and the
    // next step can use its pages.
    return wait([&] { return terminal() != nullptr; }) || fail("the invoice page did not close");
}

// ---- menu page, settings ---------------------------------------------------------------------------------

bool ShiftDriver::switchProductOff(const std::string& productId) {
    PosPage* pos = terminal();
    auto* page = pos ? dynamic_cast<PosMenuPage*>(pos->currentPage()) : nullptr;
    if (!page) return fail("the menu page is not shown");
    MenuProductTile* tile = nullptr;
    // Starts from null on every call, so a tile that has gone is not kept from an earlier pass. It
    // is used twice: to find the product and, after the tap, to read its new state.
    auto find = [&] {
        tile = nullptr;
        for (auto* t : page->findChildren<MenuProductTile*>("MenuProductTile"))
            if (t->isVisible() && t->product().id == productId) tile = t;
        return tile != nullptr;
    };
    if (!wait(find)) return fail("the menu page does not list " + QString::fromStdString(productId));
    // The control is a switch, so tapping it for a product already off would not turn it off.
    // Reported as a failure rather than passed over.
    if (!tile->isAvailable()) return fail("the product is already off");
    if (!tap(tile->availabilitySwitch(), "availability switch")) return false;
    // find() must come first: it refreshes the tile and guards against null before isAvailable()
    // is read.
    return wait([&] { return find() && !tile->isAvailable(); }) || fail("the product stayed available");
}

bool ShiftDriver::chooseFrom(QWidget* widget, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (!combo) return fail("no drop-down to choose " + text + " from");
    // findText() matches the whole text, case included, by default and gives -1 when there is no
    // such entry.
    const int row = combo->findText(text);
    if (row < 0) return fail("the drop-down does not offer " + text);
    // Already chosen: the list is not opened and nothing is tapped.
    if (combo->currentIndex() == row) return true;
    if (!tap(combo, combo->objectName())) return false;
    QAbstractItemView* list = combo->view();
    if (!wait([&] { return list->isVisible(); })) return fail("the drop-down did not open");
    testsupport::spinFor(600ms);  // the entry is tapped a moment later (the list ignores a release at once)
    // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(combo->model()->index(row, 0)).center());
    QCoreApplication::processEvents();
    // A closed list shows that the popup is done, not which entry was taken; savePrinters()
    // compares the shown text itself.
    return wait([&] { return !list->isVisible(); }) || fail("the drop-down stayed open");
}

bool ShiftDriver::savePrinters(const QString& sales, const QString& kitchen) {
    PosPage* pos = terminal();
    QWidget* page = pos ? pos->currentPage() : nullptr;
    // The settings page is recognised by its objectName, not by a cast as the other pages are.
    if (!page || page->objectName() != "SettingsPos") return fail("the settings page is not shown");
    const std::pair<QString, QString> choices[] = {{"salesPrinterCombo", sales}, {"kitchenPrinterCombo", kitchen}};
    for (const auto& [name, printer] : choices) {
        // The card is drawn anew after each choice: the drop-down shown now.
        QWidget* combo = nullptr;
        if (!wait([&] { return (combo = visible<QWidget>(page, name)) != nullptr; })) return fail("no " + name);
        if (!chooseFrom(combo, printer)) return false;
        // The drop-down is looked up again because the choice may have replaced it, and its text
        // must be the printer asked for before the next one is chosen.
        if (!wait([&] {
                auto* shown = visible<QComboBox>(page, name);
                return shown && shown->currentText() == printer;
            }))
            return fail(name + " does not show " + printer);
    }
    // Chosen is not stored: the page says so until the save.
    if (!wait([&] { return visible<QWidget>(page, "salesPrinterUnsaved") != nullptr; }))
        return fail("the unsaved printer is not marked");
    // Before the save the sales printer's mark alone is required; after it, both marks must be
    // gone.
    grab("printers_not_saved");
    if (!tapIn(page, "saveSettingsButton")) return false;
    if (!waitNotice("✅ Configuración guardada")) return false;
    return wait([&] {
               return !visible<QWidget>(page, "salesPrinterUnsaved") &&
                      !visible<QWidget>(page, "kitchenPrinterUnsaved");
           }) ||
           fail("the saved printers are still marked as not saved");
}

bool ShiftDriver::printTestTickets() {
    PosPage* pos = terminal();
    QWidget* page = pos ? pos->currentPage() : nullptr;
    if (!page || page->objectName() != "SettingsPos") return fail("the settings page is not shown");
    QWidget* sales = nullptr;
    // The button may be shown but disabled at first, so the wait asks for both. The null check
    // comes first in the condition.
    if (!wait([&] { return (sales = visible<QWidget>(page, "testSalesButton")) && sales->isEnabled(); }))
        return fail("\"Probar Tickets de Venta\" is not available");
    if (!tap(sales, "Probar Tickets de Venta")) return false;
    if (!waitNotice("✅ Página de prueba de tickets de venta enviada correctamente")) return false;
    // Taken after the first notice has come, so the kitchen test starts once the sales test is
    // reported as sent, with the button shown at that moment.
    QWidget* kitchen = visible<QWidget>(page, "testKitchenButton");
    if (!tap(kitchen, "Probar Órdenes de Cocina")) return false;
    return waitNotice("✅ Página de prueba de órdenes de cocina enviada correctamente");
}

bool ShiftDriver::signOut() {
    PosPage* pos = terminal();
    QWidget* page = pos ? pos->currentPage() : nullptr;
    if (!page || page->objectName() != "SettingsPos") return fail("the settings page is not shown");
    // Looked up once without waiting, so the settings page must already show the tile.
    QWidget* tile = visible<QWidget>(page, "logoutTile");
    if (!tile) return fail("no \"Cerrar Sesión\"");
    if (!tap(tile, "Cerrar Sesión")) return false;
    QDialog* confirm = waitDialog("ConfirmDialog");
    if (!confirm) return false;
    grabDialog("ConfirmDialog", "sign_out_confirm");
    if (!tapIn(confirm, "ConfirmDialogAccept")) return false;
    // Searched from the root view, because the sign-in page is not part of the settings page held
    // above, which should not be used once the sign-out is confirmed.
    return wait([&] { return visible<QWidget>(app_.get(), "LoginEmailField") != nullptr; }) ||
           fail("the sign-in page did not come back");
}

}  // namespace shift
