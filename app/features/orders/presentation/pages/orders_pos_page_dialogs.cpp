// The orders view's use of the neighbouring screens: the payment dialogs, the contact picker and the
// invoice request page.
#include "common/money.h"
#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "features/contacts/presentation/pages/select_contact_page.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/sales/domain/cash_rule.h"
#include "platform/log.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QPointer>

QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureCountedCash(double due) {
    QPointer<OrdersPosPage> self(this);
    std::optional<CashBreakdown> cash = co_await showCashBreakdownDialog(this, due);
    if (!self || !cash) co_return std::nullopt;
    // The counted cash at its worth, the dollars at the organisation's price as it stands now, not rounded
    // (the count takes none while the price is unknown); the change is the cash rule's, the excess rounded up
    // to whole pesos, and what was counted out is recorded as given. The function records what the drawer's
    // difference and the amount do not cover as the payment's rounding.
    const double price = dollarPrice().value_or(0);
    const std::int64_t dueCents = corvane::money::toCents(due);
    const std::int64_t receivedCents = corvane::money::toCents(cash->getTotalGeneralInPesos(price));
    ordersview::PaymentCapture capture;
    capture.amount = corvane::money::fromCents(dueCents);
    capture.method = "cash";
    capture.paymentForm = "01";
    capture.received = corvane::money::fromCents(receivedCents);
    capture.cashBreakdown = cash->toJson();
    capture.change = corvane::money::fromCents(cashrule::changeCents(receivedCents, dueCents));
    if (capture.change > 0) {
        std::optional<CashBreakdown> given = co_await showChangeBreakdownDialog(this, capture.change);
        if (!self || !given) co_return std::nullopt;
        capture.change = given->getTotalGeneralInPesos(price);
        capture.changeBreakdown = given->toJson();
    }
    co_return capture;
}

QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureLightPayment(SaleOrder order,
                                                                                          double outstanding) {
    QPointer<OrdersPosPage> self(this);
    LightPaymentOptions options;
    options.isExistingSale = true;
    options.saleId = order.id;
    // No price while the organisation is unknown: the modal then takes no dollars and shows none.
    std::optional<LightPaymentResult> r =
        co_await showLightPaymentModal(this, dollarPrice().value_or(0), outstanding, options);
    if (!self || !r) co_return std::nullopt;
    ordersview::PaymentCapture capture;
    capture.method = r->paymentMethodText();
    capture.paymentForm = r->paymentForm();
    capture.amount = r->amount;
    capture.received = r->received;
    capture.change = r->change;
    if (r->cardType == kCardDebit)
        capture.cardType = "debit";
    else if (r->cardType == kCardCredit)
        capture.cardType = "credit";
    capture.referenceNumber = r->referenceNumber;
    capture.receivedDollars = r->receivedDollars;
    co_return capture;
}

QCoro::Task<std::optional<CashBreakdown>> OrdersPosPage::captureChange(double amount) {
    std::optional<CashBreakdown> given = co_await showChangeBreakdownDialog(this, amount);
    co_return given;
}

QCoro::Task<void> OrdersPosPage::_assignClient(SaleOrder order) {
    viewkit::Navigator* nav = viewkit::Navigator::of(this);
    if (!nav) co_return;
    QPointer<OrdersPosPage> self(this);
    OrderCubit* orders = orders_;  // the tree's state holder outlives this page
    std::optional<Contact> contact = co_await nav->pushForResult<Contact>(new SelectContactPage);
    if (!contact) co_return;
    // Only the customer is written: a payment recorded meanwhile stays as the function wrote it.
    SaleOrder changed = order.copyWith({.clientId = contact->id});
    std::vector<std::string> keys{"clientId"};
    auto write = orders->updateOrder(std::move(changed), std::move(keys));
    const bool written = co_await std::move(write);
    if (!written && self)
        notify(QString::fromStdString("No se pudo asignar el cliente a la orden " + ordersview::orderNumberText(order) +
                                      ". Revisa la conexión e inténtalo de nuevo."),
               viewkit::Notice::Error);
}

QCoro::Task<void> OrdersPosPage::_showInvoiceOptions(SaleOrder order) {
    if (viewkit::Navigator* nav = viewkit::Navigator::of(this))
        nav->push(new SelectContactForInvoicePage(std::move(order)));
    co_return;
}
