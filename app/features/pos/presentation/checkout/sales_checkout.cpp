/*
 * Leads a press on the sales screen through the checks and dialogs to one CheckoutFlow operation,
 * then tells the cashier the outcome. pay() and sendOrderToKitchen() run under guarded(), which
 * keeps the terminal busy until the whole coroutine ends. Both begin with resumePending(), so an
 * operation left open is dealt with before a new one starts. Outcomes end up in report(), which
 * picks the message and resets the screen through its hooks. The screen or the checkout can be
 * destroyed while a dialog or a post is awaited, hence the QPointers kept across awaits.
 */
#include "features/pos/presentation/checkout/sales_checkout.h"

#include "common/app_scope.h"
#include "components/message_dialog.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/presentation/widgets/printer_notice.h"
#include "features/pos/services/ticket_printing.h"
#include "viewkit/snack_bar.h"

namespace {

using Kind = CheckoutOutcome::Kind;
using Operation = CheckoutOutcome::Operation;

// One sale at a time on this terminal, whichever sales screen started it.
bool g_busy = false;

// Every checkout of the terminal (one per sales screen shown) tells its screen when the terminal is busy.
QList<QPointer<SalesCheckout>>& checkouts() {
    // A QPointer turns null when its checkout is destroyed, so checkouts need not take themselves
    // off the list; tellBusy() sweeps out the null ones.
    static QList<QPointer<SalesCheckout>> list;
    return list;
}

void tellBusy(bool busy) {
    // Set before the signals go out, so a slot that asks isBusy() gets the new value.
    g_busy = busy;
    auto& list = checkouts();
    list.removeIf([](const QPointer<SalesCheckout>& c) { return c.isNull(); });
    // Walks a copy, because a slot may create a checkout, whose constructor appends to the list.
    // The null test covers one destroyed by an earlier slot.
    for (const auto& c : QList<QPointer<SalesCheckout>>(list))
        if (c) emit c->busyChanged(busy);
}

// Ties the busy flag to a scope, so an early co_return or an exception also ends it. Copying is
// ruled out because the copy's destructor would report the terminal free while the first guard
// still stands.
class BusyGuard {
public:
    BusyGuard() { tellBusy(true); }
    ~BusyGuard() { tellBusy(false); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

// An id that is present but empty counts as missing.
bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

void notice(QWidget* screen, const QString& text, viewkit::Notice kind,
            std::chrono::milliseconds duration = std::chrono::seconds(4)) {
    // With the screen gone there is nowhere to show the notice, and it is dropped.
    if (screen) viewkit::showSnackBar(screen, {.message = text, .kind = kind, .duration = duration});
}

QString messageOr(const CheckoutOutcome& o, const QString& fallback) {
    return o.message.empty() ? fallback : QString::fromStdString(o.message);
}

// The dialog that says a counted-cash sale was not recorded, or may not have been.
components::Message saleDialog(const QString& title, const QString& text) {
    return {.name = QStringLiteral("SaleErrorDialog"),
            .title = title,
            .text = text,
            .buttons = {{.text = QStringLiteral("OK"), .name = QStringLiteral("SaleErrorOk")}},
            .wrap = true};
}

// What the cashier is told when the sale or order may or may not have been recorded, and what to do.
QString unconfirmedText(Operation op) {
    // The promise that nothing is sent twice rests on resumePending(): the next press resumes the
    // operation kept by the flow instead of building a new one.
    if (op == Operation::kitchenOrder)
        return QStringLiteral(
            "El servidor no respondió: no se sabe si la orden llegó a cocina. Presiona \"Enviar Orden\" otra vez "
            "para confirmarla; no se enviará dos veces.");
    return QStringLiteral(
        "El servidor no respondió: no se sabe si la venta se registró. Presiona \"Pagar\" otra vez para "
        "confirmarla; no se cobrará dos veces.");
}

QString notSentText(Operation op) {
    if (op == Operation::kitchenOrder)
        return QStringLiteral(
            "No hay conexión con el servidor: la orden no se envió. Revisa la red e intenta de nuevo.");
    return QStringLiteral(
        "No hay conexión con el servidor: la venta no se registró. Revisa la red e intenta de nuevo.");
}

// What the cashier is told of an operation that was not recorded, or may not have been.
struct Failure {
    QString title;
    QString text;
    // The kind and duration serve the notice alone; the dialog of a counted sale uses the title
    // and text.
    viewkit::Notice kind;
    std::chrono::milliseconds duration;
};

Failure failureOf(const CheckoutOutcome& o) {
    const bool kitchen = o.operation == Operation::kitchenOrder;
    if (o.kind == Kind::unconfirmed)
        return {"Venta sin confirmar", unconfirmedText(o.operation), viewkit::Notice::Warning,
                std::chrono::seconds(10)};
    if (o.kind == Kind::notSent)
        return {"Error", notSentText(o.operation), viewkit::Notice::Error, std::chrono::seconds(8)};
    // What is left here is a refusal. The outcome's own message comes first, and this fallback is
    // used when that message is empty.
    const QString fallback = o.operation == Operation::countedSale ? "No se pudo crear la venta"
                             : kitchen                             ? "No se pudo enviar la orden."
                                                                   : "No se pudo crear la venta.";
    return {"Error", messageOr(o, fallback), viewkit::Notice::Error, std::chrono::seconds(4)};
}

}  // namespace

SalesCheckout::SalesCheckout(QWidget* screen, SalesScreenHooks hooks, QObject* parent)
    : QObject(parent), screen_(screen), hooks_(std::move(hooks)) {
    checkouts().append(this);
}

bool SalesCheckout::isBusy() { return g_busy; }

// Needs a live screen_, since the scope is looked up from it at each call.
CheckoutFlow& SalesCheckout::flow() const { return AppScope::of(screen_).get<CheckoutFlow>(); }

bool SalesCheckout::hasActiveWarehouse() const {
    if (nonEmpty(TerminalContext::of(screen_).warehouseId)) return true;
    notice(screen_, "No tienes un almacén asignado para descontar inventario.", viewkit::Notice::Error);
    return false;
}

SaleChoices SalesCheckout::choices(bool withCustomer) const {
    SaleChoices c;
    // Hooks may be unset, and calling an empty std::function throws. A missing takeaway hook reads
    // as false, a missing customer hook leaves the sale without a customer.
    c.takeaway = hooks_.takeaway && hooks_.takeaway();
    if (withCustomer && hooks_.selectedContactId) c.clientId = hooks_.selectedContactId();
    return c;
}

QCoro::Task<void> SalesCheckout::pay() { return guarded(&SalesCheckout::payUnguarded); }

QCoro::Task<void> SalesCheckout::sendOrderToKitchen() { return guarded(&SalesCheckout::sendUnguarded); }

QCoro::Task<void> SalesCheckout::guarded(QCoro::Task<void> (SalesCheckout::*run)()) {
    // No await stands between this test and the guard, so a second press handled by the event loop
    // cannot slip in between.
    if (g_busy || !screen_) co_return;
    BusyGuard guard;
    QCoro::Task<void> work = (this->*run)();
    // The guard lives in the coroutine's frame and stays up through all dialogs and posts of the
    // work. Nothing of this object is used after the await, as it may be gone by then; the guard
    // touches only the terminal's shared state.
    co_await std::move(work);
}

QCoro::Task<bool> SalesCheckout::resumePending() {
    CheckoutFlow& f = flow();
    // False lets the caller go on with its own operation, true makes it stop.
    if (!f.pendingOperation()) co_return false;
    if (!f.pendingStillWanted()) {
        f.dropPending();  // the cashier took its lines out of the cart
        co_return false;
    }
    // Kept in the coroutine's frame, not in the object, so it can still be asked after the await
    // whether the object exists.
    QPointer<SalesCheckout> self(this);
    QCoro::Task<CheckoutOutcome> again = f.resume();
    CheckoutOutcome outcome = co_await std::move(again);
    if (!self) co_return true;
    QCoro::Task<void> told = report(std::move(outcome));
    co_await std::move(told);
    // True whatever the outcome was, even a failure, so one press never both resumes an old
    // operation and starts a new one.
    co_return true;
}

QCoro::Task<void> SalesCheckout::payUnguarded() {
    QPointer<SalesCheckout> self(this);
    QCoro::Task<bool> earlier = resumePending();
    // The order matters: screen_ is a member and may be read only once self is known to be alive.
    if (co_await std::move(earlier) || !self || !screen_) co_return;
    AppScope& scope = AppScope::of(screen_);
    if (!hasActiveWarehouse()) co_return;
    const TerminalContext ctx = TerminalContext::read(scope);
    if (ctx.employeeId().empty()) {
        notice(screen_, "El usuario no tiene un empleado asociado para crear ventas.", viewkit::Notice::Error);
        co_return;
    }
    const std::optional<Caja> reg = ctx.cashRegister();
    // An unknown register, or one without the flag, counts as no drive-thru.
    const bool isDriveThru = reg && reg->isDriveThru.value_or(false);
    if (scope.get<CartCubit>().state().items.empty()) {
        notice(screen_, "El carrito está vacío. Agrega productos antes de pagar.", viewkit::Notice::Warning);
        co_return;
    }
    // These stay unset when no details are asked for, which differs from the empty strings of a
    // dialog sent with blank fields.
    std::optional<std::string> table, notes;
    const bool takeaway = hooks_.takeaway && hooks_.takeaway();
    if (takeaway || isDriveThru) {
        std::optional<OrderDetails> details = co_await askOrderDetails(screen_);
        if (!details || !shown()) co_return;
        table = details->tableOrCustomerName;
        notes = details->notes;
    }
    // Taken once, after the details dialog, and passed on, so the cash count, the change and the
    // counted sale work from the same amount.
    const double charged = salesrules::chargedTotal(scope.get<CartCubit>().state().items);

    // The light modal needs a known register that asks for no cash breakdown. When the register is
    // not known, the sale goes by counted cash.
    if (reg && !reg->requiresCashBreakdown()) {
        const double price = TerminalContext::read(scope).dollarPriceOrDefault();
        std::optional<LightPaymentResult> result = co_await showLightPaymentModal(screen_, price, charged);
        if (!result || !shown()) co_return;
        LightSaleArgs args = LightSaleArgs::from(*result, isDriveThru, table, notes);
        co_await handleCreateSale(std::move(args));
        co_return;
    }
    co_await cashPath(isDriveThru, table, notes, charged);
}

// The counted-cash way of paying: count what was received, count the change if there is any, then
// post. Cancelling either count ends it before anything is posted. The arguments come by value, so
// the coroutine's frame owns them across its awaits.
QCoro::Task<void> SalesCheckout::cashPath(bool isDriveThru, std::optional<std::string> table,
                                          std::optional<std::string> notes, double charged) {
    QPointer<SalesCheckout> self(this);
    QPointer<QWidget> screen = screen_;
    std::optional<CashBreakdown> paid = co_await showCashBreakdownDialog(screen_, charged);
    if (!paid || !screen || !self) co_return;
    const CashValuation cash =
        CheckoutFlow::valueCountedCash(*paid, charged, TerminalContext::of(screen).dollarPrice(), isDriveThru);
    std::optional<CashBreakdown> changeCount;
    // Without change there is nothing to count, and changeCount goes to the sale empty.
    if (cash.changeGiven > 0) {
        changeCount = co_await showChangeBreakdownDialog(screen_, cash.changeGiven);
        if (!changeCount || !screen || !self) co_return;
    }
    // Read after the dialogs, so the takeaway flag and customer are those on the screen when the
    // sale is posted.
    SaleChoices c = choices(true);
    c.tableOrCustomerName = std::move(table);
    c.notes = std::move(notes);
    QCoro::Task<CheckoutOutcome> sale = flow().sellCounted(std::move(c), charged, *paid, changeCount, isDriveThru);
    CheckoutOutcome outcome = co_await std::move(sale);
    // The operation has already run in the flow; with the checkout gone, only the report is left
    // out.
    if (!self) co_return;
    QCoro::Task<void> told = report(std::move(outcome));
    co_await std::move(told);
}

// Neither takes the busy guard nor resumes a pending operation: on the way from pay() both have
// been done, and a direct caller goes without them.
QCoro::Task<void> SalesCheckout::handleCreateSale(LightSaleArgs args) {
    QPointer<SalesCheckout> self(this);
    // Stops without a notice, since payUnguarded() has already told the cashier of a missing
    // employee.
    if (!screen_ || TerminalContext::of(screen_).employeeId().empty()) co_return;
    QCoro::Task<CheckoutOutcome> sale = flow().sellLight(choices(true), std::move(args));
    CheckoutOutcome outcome = co_await std::move(sale);
    if (!self) co_return;
    QCoro::Task<void> told = report(std::move(outcome));
    co_await std::move(told);
}

// Differs from paying in two ways: a register to charge is required, and the details are asked for
// on every order, not just for takeaway or drive-thru.
QCoro::Task<void> SalesCheckout::sendUnguarded() {
    QPointer<SalesCheckout> self(this);
    QCoro::Task<bool> earlier = resumePending();
    if (co_await std::move(earlier) || !self || !screen_) co_return;
    AppScope& scope = AppScope::of(screen_);
    QPointer<QWidget> screen = screen_;

    if (!hasActiveWarehouse()) co_return;
    const TerminalContext ctx = TerminalContext::read(scope);
    if (ctx.employeeId().empty()) {
        notice(screen, "El usuario no tiene un empleado asociado.", viewkit::Notice::Error);
        co_return;
    }
    if (ctx.chargedRegisterId().empty()) {
        notice(screen, "No hay una caja activa para enviar la orden.", viewkit::Notice::Error);
        co_return;
    }
    if (scope.get<CartCubit>().state().items.empty()) {
        notice(screen, "El carrito está vacío. Agrega productos primero.", viewkit::Notice::Warning);
        co_return;
    }
    std::optional<OrderDetails> details = co_await askOrderDetails(screen_);
    // screen is a local copy, so it can be tested without touching this object. A screen hidden
    // while the dialog was open also stops the order.
    if (!details || !screen || !screen->isVisible() || !self) co_return;

    // No customer goes with a kitchen order, even when one is chosen on the screen.
    SaleChoices c = choices(false);
    c.tableOrCustomerName = details->tableOrCustomerName;
    c.notes = details->notes;
    QCoro::Task<CheckoutOutcome> order = flow().sendToKitchen(std::move(c));
    CheckoutOutcome outcome = co_await std::move(order);
    if (!self) co_return;
    QCoro::Task<void> told = report(std::move(outcome));
    co_await std::move(told);
}

QCoro::Task<void> SalesCheckout::report(CheckoutOutcome o) {
    QPointer<QWidget> screen = screen_;
    // On a hidden or destroyed screen nothing is told and no hook is called.
    if (!shown()) co_return;
    const bool kitchen = o.operation == Operation::kitchenOrder;
    const bool counted = o.operation == Operation::countedSale;
    // Told whatever the kind, in addition to the message chosen below.
    if (o.printerMissing) tellTicketNotPrinted(screen, o.orderId, o.orderNumber);
    switch (o.kind) {
        case Kind::busy: co_return;
        case Kind::recorded:
        // Shares the resets with a recorded sale because the order exists in both cases; here it
        // only waits for its payment. It returns before the takeaway flag is touched.
        case Kind::paymentRefused: {
            if (hooks_.resetOptionEditor) hooks_.resetOptionEditor();
            if (hooks_.clearContact) hooks_.clearContact();
            if (o.kind == Kind::paymentRefused) {
                notice(screen, "La orden quedó pendiente de pago: " + messageOr(o, "no se pudo registrar el pago."),
                       viewkit::Notice::Warning, std::chrono::seconds(8));
                co_return;
            }
            if (kitchen) {
                // A missing reference reads as empty and leaves out the bracket; "M-12" gives
                // "(Mesa: M-12)".
                const QString ref = QString::fromStdString(o.reference.value_or(""));
                notice(screen,
                       ref.isEmpty() ? "📋 Orden enviada a cocina" : "📋 Orden enviada a cocina (Mesa: " + ref + ")",
                       viewkit::Notice::Success);
                co_return;
            }
            // As after either way of charging: the takeaway flag back to the register's default.
            const TerminalContext ctx = TerminalContext::of(screen);
            // Empty when the default cannot be told yet. The screen is then asked to set it later,
            // and the flag keeps its value for now.
            const std::optional<bool> def = salesrules::takeawayAfterSale(ctx.registers.value_or(std::vector<Caja>{}),
                                                                          ctx.user ? ctx.user->cajaId : std::nullopt);
            if (def && hooks_.setTakeaway)
                hooks_.setTakeaway(*def);
            else if (!def && hooks_.takeawayDefaultWhenKnown)
                hooks_.takeawayDefaultWhenKnown();
            // A sale recorded by its own press gets no notice here. A resumed one does, because
            // this press showed no payment dialog and the cashier would see no reaction.
            if (o.resumed) notice(screen, "✅ La venta quedó registrada.", viewkit::Notice::Success);
            co_return;
        }
        case Kind::refused:
        case Kind::notSent:
        case Kind::unconfirmed: {
            // Nothing, or nothing known, was recorded: a sale in counted cash says so in a dialog (the cash is
            // in the cashier's hand), the others in a notice.
            const Failure f = failureOf(o);
            if (counted) {
                const components::Message m = saleDialog(f.title, f.text);
                // Awaited, so under guarded() the terminal stays busy until the dialog is closed.
                co_await components::showMessage(screen, m);
                co_return;
            }
            notice(screen, f.text, f.kind, f.duration);
            co_return;
        }
        // The order exists but its payment is open, so the customer and option editor are left as
        // they are. The next press resumes the operation and comes back to report() with a new
        // outcome.
        case Kind::paymentUnconfirmed:
            notice(screen,
                   "La orden se registró, pero el servidor no respondió al registrar su pago. Presiona \"Pagar\" otra "
                   "vez para confirmarlo; no se cobrará dos veces.",
                   viewkit::Notice::Warning, std::chrono::seconds(10));
            co_return;
    }
}
