// The orders view's use of the neighbouring screens: the payment dialogs, the contact picker and the
// invoice request page.
#include "features/orders/presentation/pages/orders_pos_page.h"

#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "features/contacts/presentation/pages/select_contact_page.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "platform/log.h"
#include "viewkit/navigator.h"

// The payment dialogs ("Pago en Efectivo", "Devolver Cambio", the light payment modal) are not part of
// the module yet: until they are, no count is taken, so paying and finishing an order that owes change
// stop here without writing anything.
QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureCountedCash(double, double) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureLightPayment(SaleOrder, double, double) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<CashBreakdown>> OrdersPosPage::captureChange(double) { co_return std::nullopt; }

QCoro::Task<void> OrdersPosPage::_assignClient(SaleOrder order) {
    viewkit::Navigator* nav = viewkit::Navigator::of(this);
    if (!nav) co_return;
    OrderCubit* orders = orders_;  // the tree's state holder outlives this page
    std::optional<Contact> contact = co_await nav->pushForResult<Contact>(new SelectContactPage);
    if (!contact) co_return;
    // Only the customer is written: a payment recorded meanwhile stays as the function wrote it.
    SaleOrder changed = order.copyWith({.clientId = contact->id});
    std::vector<std::string> keys{"clientId"};
    auto write = orders->updateOrder(std::move(changed), std::move(keys));
    co_await std::move(write);
}

QCoro::Task<void> OrdersPosPage::_showInvoiceOptions(SaleOrder order) {
    if (viewkit::Navigator* nav = viewkit::Navigator::of(this)) nav->push(new SelectContactForInvoicePage(std::move(order)));
    co_return;
}
