// The orders view's use of the neighbouring screens: the payment dialogs, the contact picker and the
// invoice request page.
#include "features/orders/presentation/pages/orders_pos_page.h"

#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "features/contacts/presentation/pages/select_contact_page.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "common/money.h"
#include "features/pos/presentation/payment/cash_count.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "platform/log.h"

#include <QPointer>

#include <array>
#include "viewkit/navigator.h"

namespace {

// Counted cash in pesos, valued exactly as the count dialog valued it when it let the cashier confirm
// (dollars at the price, rounded up after cents), so the cash recorded is never less than what was shown.
double countedPesos(const CashBreakdown& b, double dollarPrice) {
    const std::array<std::int64_t, 11> counts{b.bill1000, b.bill500, b.bill200, b.bill100, b.bill50, b.bill20,
                                              b.coin10,   b.coin5,   b.coin2,   b.coin1,   b.dollar1};
    CashCount count;
    for (std::size_t i = 0; i < counts.size(); ++i) count.setFromText(CashCount::kKeys[i], std::to_string(counts[i]));
    return static_cast<double>(count.enteredTotal(dollarPrice));
}

}  // namespace

QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureCountedCash(double due, double dollarPrice) {
    QPointer<OrdersPosPage> self(this);
    std::optional<CashBreakdown> cash = co_await showCashBreakdownDialog(this, due);
    if (!self || !cash) co_return std::nullopt;
    ordersview::PaymentCapture capture;
    capture.amount = due;
    capture.method = "cash";
    capture.paymentForm = "01";
    capture.received = countedPesos(*cash, dollarPrice);
    capture.cashBreakdown = cash->toJson();
    const double over = *capture.received - due;
    capture.change = over > 0 ? corvane::money::ceilPesos(over) : 0.0;
    if (capture.change > 0) {
        const double change = capture.change;
        std::optional<CashBreakdown> given = co_await showChangeBreakdownDialog(this, change);
        if (!self || !given) co_return std::nullopt;
        capture.change = countedPesos(*given, dollarPrice);
        capture.changeBreakdown = given->toJson();
    }
    co_return capture;
}

QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureLightPayment(SaleOrder order, double outstanding,
                                                                                          double dollarPrice) {
    QPointer<OrdersPosPage> self(this);
    LightPaymentOptions options;
    options.isExistingSale = true;
    options.saleId = order.id;
    std::optional<LightPaymentResult> r = co_await showLightPaymentModal(this, dollarPrice, outstanding, options);
    if (!self || !r) co_return std::nullopt;
    ordersview::PaymentCapture capture;
    capture.method = r->paymentMethodText();
    capture.paymentForm = r->paymentForm();
    capture.amount = r->amount;
    capture.received = r->received;
    capture.change = r->change;
    if (r->method == LightPaymentMethod::cash && !(capture.amount > 0) && outstanding > 0) {
        // Only cents are owed: charge them exactly, or the order could never be settled in cash.
        capture.amount = ordersview::cashDue(outstanding);
        capture.change = lightpay::changeFor(r->received, capture.amount);
    }
    if (r->cardType == kCardDebit) capture.cardType = "debit";
    else if (r->cardType == kCardCredit) capture.cardType = "credit";
    capture.referenceNumber = r->referenceNumber;
    co_return capture;
}

QCoro::Task<std::optional<CashBreakdown>> OrdersPosPage::captureChange(double amount) {
    std::optional<CashBreakdown> given = co_await showChangeBreakdownDialog(this, amount);
    co_return given;
}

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
