/*
 * Turns the cart into a posted sale and follows it until its outcome is known. Each of the three
 * selling methods builds an Operation and hands it to run, which posts the sale and, for a light
 * sale, passes it on to pay for the payment, the order number and the receipt. An operation whose
 * answer is lost is stored in pending_, and resume feeds a copy of it back into run. The busy flag
 * admits one operation at a time, and sent lines leave the cart only once the sale is known to be
 * recorded. Both coroutines watch the flow through a QPointer, because it may be destroyed while
 * they wait.
 */
#include "features/pos/services/checkout_flow.h"

#include "cloud/value_json.h"
#include "features/orders/domain/repos/orders_repo.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/services/ticket_printing.h"
#include "features/sales/domain/cash_rule.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "services/functions_client.h"

#include <QPointer>

#include <memory>

namespace {

// Milliseconds since the epoch in decimal. It is taken once, when the sale is built; a resend
// reuses the stored id, because a new one would make the repeated sale look like another sale.
std::string nowId() { return std::to_string(corvane::Clock::now().toMSecsSinceEpoch()); }

// A server's id becomes a document path only when it is one path segment.
bool isOneSegment(const std::string& id) {
    // "1718000000000" passes; "", "a/b" and ".." do not, and pay then skips the read of the order
    // number instead of building a path from them.
    return !id.empty() && id.find('/') == std::string::npos && id != "." && id != "..";
}

}  // namespace

// One operation of the cart, as it went out: the sale exactly as first posted (its id and body are what
// the server recognises it by), the lines it took from the cart, and for a light sale how far it got.
struct CheckoutFlow::Operation {
    CheckoutOutcome::Operation kind = CheckoutOutcome::Operation::countedSale;
    Sale sale;
    // Kept apart from sale.products because the cart is asked about these very lines later:
    // removeSent takes them out, and pendingStillWanted checks whether any is left.
    std::vector<CartLine> sent;
    LightSaleArgs light;        // a light sale's payment
    bool saleRecorded = false;  // a light sale: the order exists, its payment is what is left
    std::string orderId;        // once recorded
    std::optional<std::int64_t> orderNumber;
    std::optional<PaymentRequest> payment;  // made once, with its idempotency key
};

// The card type is filled only for a card and the cash figures only for cash, so a field left
// unset means that it does not apply to the chosen method.
LightSaleArgs LightSaleArgs::from(const LightPaymentResult& r, bool isDriveThru, std::optional<std::string> table,
                                  std::optional<std::string> notes) {
    LightSaleArgs a;
    // A card type that is neither of the two known constants leaves cardType unset rather than
    // passing on an unknown word.
    if (r.method == LightPaymentMethod::card && r.cardType)
        a.cardType = *r.cardType == kCardCredit  ? "credit"
                     : *r.cardType == kCardDebit ? "debit"
                                                 : std::optional<std::string>();
    if (r.method == LightPaymentMethod::cash) {
        a.change = r.change;
        a.received = r.received;
        a.receivedDollars = r.receivedDollars;
    }
    a.isDriveThru = isDriveThru;
    a.total = r.amount;
    a.notes = std::move(notes);
    a.paymentForm = r.paymentForm();
    a.paymentMethod = r.paymentMethodText();
    a.referenceNumber = r.referenceNumber;
    a.tableOrCustomerName = std::move(table);
    a.saleType = r.saleType();
    return a;
}

CheckoutFlow::CheckoutFlow(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {}

CheckoutFlow::~CheckoutFlow() = default;

CashValuation CheckoutFlow::valueCountedCash(const CashBreakdown& received, double charged,
                                             std::optional<double> dollarPrice, bool isDriveThru) {
    // The cash rule's credit and change, as the dialogs showed them (dollars rounded up to whole pesos, the
    // change the excess rounded up); the function records what the drawer's difference and the amount do not
    // cover as the sale's rounding. Dollars count only at a known price (the dialogs take none without one).
    const cashrule::CountedCash counted = cashrule::countedCash(received, charged, dollarPrice.value_or(0));
    CashValuation v;
    v.received = counted.received;
    v.change = counted.change;
    // Exactly one of the two fields takes the change. With a change of 30, a drive-thru sale has
    // changeOwed 30 and changeGiven 0, and any other sale has the reverse.
    if (isDriveThru)
        v.changeOwed = v.change;  // handed out when the order is finished
    else
        v.changeGiven = v.change;  // counted back now
    return v;
}

std::optional<CheckoutOutcome::Operation> CheckoutFlow::pendingOperation() const {
    if (!pending_) return std::nullopt;
    return pending_->kind;
}

bool CheckoutFlow::pendingStillWanted() const { return pending_ && sources_.cart->holdsAnyOf(pending_->sent); }

void CheckoutFlow::dropPending() {
    // The sale's id is logged before the reset, which discards the flow's only copy of it.
    if (pending_)
        corvane::log::console("⚠️ [checkout] Operación pendiente descartada (venta " + pending_->sale.id + ")");
    pending_.reset();
}

// Signals only a real change, so listeners get no repeated busyChanged for the same value.
void CheckoutFlow::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

// Fills only what the three kinds of sale share. The caller must still set the register, type,
// totals and payment fields, and the customer where one applies; sendToKitchen leaves the customer
// out.
Sale CheckoutFlow::saleFromCart(const TerminalContext& ctx, const SaleChoices& choices) const {
    const std::optional<AppUser>& user = ctx.user;
    Sale sale;
    sale.id = nowId();
    sale.orgId = ctx.orgId();
    sale.branchId = ctx.branchId();
    sale.warehouseId = ctx.warehouseId;
    for (const CartLine& line : sources_.cart->state().items)
        sale.products.push_back(SaleProduct::fromCartPosItem(*line));
    sale.from = "POS";
    sale.timestamp = corvane::DateTime::now();
    sale.isTakeaway = choices.takeaway;
    // Without a loaded user the cashier's name goes out empty and the sale is still built.
    sale.createdBy = SaleCreatedBy{user ? user->fullName() : "", ctx.employeeId()};
    sale.tableOrCustomerName = choices.tableOrCustomerName;
    sale.notes = choices.notes;
    return sale;
}

QCoro::Task<CheckoutOutcome> CheckoutFlow::sellCounted(SaleChoices choices, double charged, CashBreakdown received,
                                                       std::optional<CashBreakdown> changeCount, bool isDriveThru) {
    const TerminalContext ctx = sources_.context();
    const CashValuation cash = valueCountedCash(received, charged, ctx.dollarPrice(), isDriveThru);
    Operation op;
    op.kind = CheckoutOutcome::Operation::countedSale;
    // Copied in the same stretch as saleFromCart, with no co_await between them, so these lines
    // and the sale's products describe the same cart. A suspension in between would let the
    // cashier change one and not the other.
    op.sent = sources_.cart->state().items;
    Sale& sale = op.sale;
    sale = saleFromCart(ctx, choices);
    sale.clientId = choices.clientId;
    sale.cajaId = ctx.cashRegisterId.value_or("");
    sale.type = "Efectivo";
    sale.total = charged;
    sale.totalPaid = charged;
    sale.cashBreakdown = received;
    sale.cashReceived = cash.received;
    // For a drive-thru this is 0 and the whole change goes to changeRemaining below; otherwise
    // changeRemaining is 0. The change is therefore never recorded both as given and as owed.
    sale.cashChange = cash.changeGiven;
    sale.cashChangeBreakdown = isDriveThru ? std::nullopt : changeCount;
    sale.paymentMethod = "cash";
    sale.paymentForm = "01";
    sale.printKitchenOnly = false;
    sale.changeRemaining = cash.changeOwed;
    sale.isDriveThru = isDriveThru;
    if (corvane::log::debugEnabled())
        corvane::log::debug("homePosPage", "📤 [Efectivo] Payload createSale:\n" + cloud::toJsonText(sale.toJson()));
    QCoro::Task<CheckoutOutcome> work = run(std::move(op), false);
    co_return co_await std::move(work);
}

QCoro::Task<CheckoutOutcome> CheckoutFlow::sellLight(SaleChoices choices, LightSaleArgs args) {
    const TerminalContext ctx = sources_.context();
    Operation op;
    op.kind = CheckoutOutcome::Operation::lightSale;
    op.sent = sources_.cart->state().items;
    // The table and notes of the light payment replace whatever the choices held, and this must
    // come before saleFromCart, which reads them from the choices.
    choices.tableOrCustomerName = args.tableOrCustomerName;
    choices.notes = args.notes;
    Sale& sale = op.sale;
    sale = saleFromCart(ctx, choices);
    sale.clientId = choices.clientId;
    sale.cajaId = ctx.chargedRegisterId();
    sale.type = "Pendiente";
    sale.total = args.total;
    // The order is posted unpaid and pay settles it afterwards. For a total of 250 it goes out
    // with totalPaid 0 and balance 250, while the copy printed after the payment has totalPaid 250
    // and balance 0.
    sale.totalPaid = 0;
    sale.cashReceived = args.received;
    sale.cashChange = args.change;
    sale.paymentStatus = "pending";
    sale.balance = args.total;
    sale.paymentMethod = args.paymentMethod;
    sale.paymentForm = args.paymentForm;
    // autoprint::receiptIsDue declines an order with this mark; the receipt of a light sale is
    // printed by pay once the payment is recorded.
    sale.printKitchenOnly = true;
    sale.changeRemaining = 0;
    sale.isDriveThru = args.isDriveThru;
    // Moved last, because the sale's fields above are read from args.
    op.light = std::move(args);
    QCoro::Task<CheckoutOutcome> work = run(std::move(op), false);
    co_return co_await std::move(work);
}

QCoro::Task<CheckoutOutcome> CheckoutFlow::sendToKitchen(SaleChoices choices) {
    const TerminalContext ctx = sources_.context();
    Operation op;
    op.kind = CheckoutOutcome::Operation::kitchenOrder;
    op.sent = sources_.cart->state().items;
    Sale& sale = op.sale;
    sale = saleFromCart(ctx, choices);
    sale.cajaId = ctx.chargedRegisterId();
    sale.type = "Pendiente";
    const double total = salesrules::cartTotal(op.sent);
    sale.total = total;
    sale.totalPaid = 0;
    sale.paymentStatus = "pending";
    sale.balance = total;
    sale.printKitchenOnly = false;
    sale.changeRemaining = 0;
    sale.isDriveThru = false;
    QCoro::Task<CheckoutOutcome> work = run(std::move(op), false);
    co_return co_await std::move(work);
}

QCoro::Task<CheckoutOutcome> CheckoutFlow::resume() {
    CheckoutOutcome busy;
    // A default CheckoutOutcome has the kind busy, which is how the caller learns that nothing was
    // sent.
    if (!pending_ || busy_) co_return busy;
    // A copy, so pending_ keeps the operation while it is being sent again; run and pay replace or
    // clear it once they have an answer.
    Operation op = *pending_;
    QCoro::Task<CheckoutOutcome> work = run(std::move(op), true);
    co_return co_await std::move(work);
}

QCoro::Task<CheckoutOutcome> CheckoutFlow::run(Operation op, bool resumed) {
    CheckoutOutcome outcome;
    outcome.operation = op.kind;
    outcome.resumed = resumed;
    outcome.reference = op.sale.tableOrCustomerName;
    // The kind is still its default, busy. No co_await stands between this test and setBusy(true),
    // so a second call on the same thread cannot slip in between.
    if (busy_) co_return outcome;  // busy
    QPointer<CheckoutFlow> self(this);
    setBusy(true);
    SalesCubit& sales = *sources_.sales;
    CartCubit& cart = *sources_.cart;

    // A resumed light sale whose order already exists skips this block and goes straight to its
    // payment, which is why the order's id and number are copied into the outcome again after it.
    if (!op.saleRecorded) {
        const FunctionResult created = co_await sales.createSale(op.sale);
        // After each co_await the flow may be gone, so self is tested before any member, the cart
        // or the busy flag is touched.
        if (!self) co_return outcome;
        if (op.kind == CheckoutOutcome::Operation::countedSale)
            corvane::log::console("🧾 [homePosPage][Efectivo] id nueva venta: " + created.saleIdOr(op.sale.id));
        if (!created.ok()) {
            setBusy(false);
            if (created.outcomeUnknown()) {
                // The server may have recorded it: the same sale goes again on the next press.
                pending_ = std::make_unique<Operation>(std::move(op));
                outcome.kind = CheckoutOutcome::Kind::unconfirmed;
                co_return outcome;
            }
            // The outcome is known and nothing was recorded, so there is nothing to resend. The
            // cart keeps its lines for the cashier to try again, which builds a new sale with a
            // new id.
            pending_.reset();
            outcome.kind = created.neverSent() ? CheckoutOutcome::Kind::notSent : CheckoutOutcome::Kind::refused;
            outcome.message = created.message().value_or("");
            co_return outcome;
        }
        // Set before the payment is tried: if the payment's answer is lost, pay stores the
        // operation with this mark, and resume repeats the payment without posting the order
        // again.
        op.saleRecorded = true;
        op.orderId = created.saleIdOr(op.sale.id);
        op.orderNumber = created.orderNumber();
        outcome.orderId = op.orderId;
        outcome.orderNumber = op.orderNumber;
        if (op.kind != CheckoutOutcome::Operation::lightSale) {
            pending_.reset();
            cart.removeSent(op.sent);  // what was added meanwhile stays
            setBusy(false);
            outcome.kind = CheckoutOutcome::Kind::recorded;
            co_return outcome;
        }
    }
    // From here on the order exists: its payment is posted whatever the screen does meanwhile.
    outcome.orderId = op.orderId;
    outcome.orderNumber = op.orderNumber;
    // The busy flag stays set until pay returns, so it covers the payment, the number lookup and
    // the printing.
    QCoro::Task<CheckoutOutcome> paying = pay(std::move(op), outcome);
    outcome = co_await std::move(paying);
    if (self) setBusy(false);
    co_return outcome;
}

// Posts the payment of a recorded order and then prints its receipt. A lost answer keeps the
// operation, a refusal ends it with the order unpaid, and a success goes on to the receipt, whose
// failure never undoes the recorded result.
QCoro::Task<CheckoutOutcome> CheckoutFlow::pay(Operation op, CheckoutOutcome outcome) {
    QPointer<CheckoutFlow> self(this);
    SalesCubit& sales = *sources_.sales;
    CartCubit& cart = *sources_.cart;
    OrdersRepo& orders = *sources_.orders;
    const LightSaleArgs& args = op.light;
    // A resumed operation already carries its request and must send it unchanged: a new
    // idempotency key would make the server take it for a second payment.
    if (!op.payment) {
        PaymentRequest p;
        p.orgId = op.sale.orgId;
        p.branchId = op.sale.branchId;
        p.saleId = op.orderId;
        p.registerId = op.sale.cajaId.value_or("");
        p.amount = args.total;
        p.paymentForm = args.paymentForm;
        p.paymentMethod = args.paymentMethod;
        const bool cash = args.paymentMethod == "cash";
        // Cash without a stated amount counts as exact: for a total of 250 it sends 250 received
        // and 0 change. Other methods send no received amount and a change of 0.
        p.cashReceived = cash ? std::optional<double>(args.received.value_or(args.total)) : std::nullopt;
        p.changeGiven = cash ? args.change.value_or(0.0) : 0.0;
        p.cardType = args.cardType;
        p.referenceNumber = args.referenceNumber;
        if (cash) p.cashReceivedUSD = args.receivedDollars;
        p.idempotencyKey = FunctionsClient::newIdempotencyKey();  // the payment's, kept until its outcome is known
        op.payment = std::move(p);
    }
    const FunctionResult paid = co_await sales.createPayment(*op.payment);
    if (!self) co_return outcome;
    if (!paid.ok()) {
        if (paid.outcomeUnknown()) {
            pending_ = std::make_unique<Operation>(std::move(op));
            outcome.kind = CheckoutOutcome::Kind::paymentUnconfirmed;
            co_return outcome;
        }
        // The order stays pending, to be paid from the orders view.
        pending_.reset();
        // The order exists although it is unpaid, so its lines leave the cart; left there, they
        // could be sent as a second order.
        cart.removeSent(op.sent);
        outcome.kind = CheckoutOutcome::Kind::paymentRefused;
        outcome.message = paid.message().value_or("");
        co_return outcome;
    }
    // The payment is recorded, so the operation is forgotten before the lookup and the printing. A
    // failure in either must not leave something that the next press would pay again.
    pending_.reset();

    std::optional<std::int64_t> orderNumber = op.orderNumber;
    // Read only when the answer to the sale carried no number. A failed read is logged and the
    // receipt prints without one.
    if (!orderNumber && isOneSegment(op.orderId)) {
        try {
            QCoro::Task<cloud::Value> read = orders.fetchOrderNumber(op.orderId);
            const cloud::Value stored = co_await std::move(read);
            orderNumber = FunctionResult::orderNumberOf(stored);
        } catch (const std::exception& e) {
            corvane::log::console(std::string("No se pudo leer el número de orden para el ticket: ") + e.what());
        }
        if (!self) co_return outcome;
    }
    outcome.orderNumber = orderNumber;

    Sale::Changes changes;
    changes.id = op.orderId;
    changes.orderNumber = orderNumber;
    changes.type = args.saleType;
    changes.totalPaid = args.total;
    changes.balance = 0.0;
    changes.paymentStatus = std::string("paid");
    Sale paidSale = op.sale.copyWith(changes);
    // Cleared outright so that the receipt shows no number when none was found, whatever copyWith
    // does with an empty change.
    if (!orderNumber) paidSale.orderNumber.reset();
    // A printing error is reported in printFailure and the kind still becomes recorded, since the
    // money has been taken. The PrintError handler comes first because isMissingPrinter needs that
    // type to tell a missing printer from other failures.
    try {
        // The branch, organisation and cashier as they are now: they may have loaded while the sale went out.
        QCoro::Task<void> print = printReceipt(paidSale, sources_.context().receiptHeader());
        co_await std::move(print);
    } catch (const PrintError& e) {
        outcome.printFailure = e.what();
        outcome.printerMissing = isMissingPrinter(e);
        corvane::log::console(std::string("Pago registrado; error al imprimir recibo: ") + e.what());
    } catch (const std::exception& e) {
        outcome.printFailure = e.what();
        corvane::log::console(std::string("Pago registrado; error al imprimir recibo: ") + e.what());
    }
    if (!self) co_return outcome;
    cart.removeSent(op.sent);
    outcome.kind = CheckoutOutcome::Kind::recorded;
    co_return outcome;
}
