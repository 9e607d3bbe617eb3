// The orders view's actions behind a card's buttons: pay, finish, cancel, print, the invoice's data.
#include "common/app_scope.h"
#include "features/auth/data/deadline.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/domain/entities/caja.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/orders/domain/order_operations.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/orders/presentation/pages/invoice_info_dialog.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"
#include "features/pos/services/terminal_context.h"
#include "features/pos/services/ticket_printing.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "platform/log.h"
#include "viewkit/dialog.h"
#include "viewkit/snack_bar.h"

#include <QPointer>

namespace {

// How long a payment waits for a register that is not loaded (OrdersPosPage::kRegisterReadLimit).
std::chrono::milliseconds registerReadLimit = OrdersPosPage::kRegisterReadLimit;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A value that is present but empty counts as missing, since an empty id cannot name a register or
// an employee.
bool blankOrMissing(const std::optional<std::string>& s) { return !s || s->empty(); }

}  // namespace

// Changes one value shared by all pages in the process, and it stays until it is set again; a test
// that shortens it should put kRegisterReadLimit back.
void OrdersPosPage::setRegisterReadLimitForTests(std::chrono::milliseconds limit) { registerReadLimit = limit; }

// Has three outcomes: a register, nothing when none is assigned or found, and an exception when
// the read fails or takes too long. _payOrder() tells the cashier something different for the
// last, so do not fold a failure into an empty result.
QCoro::Task<std::optional<Caja>> OrdersPosPage::_loadActiveRegister() {
    const TerminalContext ctx = TerminalContext::of(this);
    const std::string id = ctx.chargedRegisterId();
    if (id.empty()) co_return std::nullopt;
    if (std::optional<Caja> loaded = ctx.chargedRegister()) co_return loaded;
    // Not loaded (its read failed while the cloud was away): read now, within a limit, since the cashier
    // waits for the payment's dialog.
    auto read = AppScope::of(this).get<CajasRepo>().findCaja(id);
    // Two optionals in one: the outer is empty when the limit ran out, the inner when the read was
    // answered but found no register. The first becomes an exception, the second is returned as it
    // is.
    std::optional<std::optional<Caja>> caja = co_await awaitWithin(std::move(read), registerReadLimit);
    if (!caja) throw std::runtime_error("sin respuesta de la nube");
    co_return *caja;
}

// Runs from the tap to a captured payment: it resumes a kept payment or reads the register, opens
// the matching dialog and hands over to submitPayment(). The order is taken by value, because the
// card's model may be replaced during the waits.
QCoro::Task<void> OrdersPosPage::_payOrder(SaleOrder order) {
    const double outstanding = order.outstandingBalance();
    // Written as a negated comparison so that a balance that is not a number is turned away too.
    // The set check stops a second tap while the first is still at work.
    if (!(outstanding > 0) || _payingOrderIds.count(order.id)) co_return;
    // A payment of this order whose answer never came goes again, as it was, with its key: the function
    // answers with what it recorded, and the cashier is not asked for the money twice.
    if (auto kept = AppScope::of(this).get<OrderOperations>().pendingPayment(order.id)) {
        co_await sendPayment(std::move(*kept), true, ordersview::orderNumberText(order));
        co_return;
    }
    // The page can be closed during any co_await below. The guard is checked after a wait and
    // before a member is touched again.
    QPointer<OrdersPosPage> self(this);
    // A copy, since the signed-in user may change while the register is read.
    const std::optional<AppUser> user = auth_->currentUser();
    const std::string orderId = order.id;
    // The pay button shows that it is working from the tap on: the register may have to be read first.
    setWorking(_payingOrderIds, orderId, true);
    std::optional<Caja> caja;
    // The failure is kept as text and handled after the check that the page still exists, because
    // notify() needs the page.
    std::optional<std::string> readFailure;
    try {
        caja = co_await _loadActiveRegister();
    } catch (const std::exception& e) {
        readFailure = e.what();
    }
    if (!self) co_return;
    // Cleared before the dialogs open, so backing out of one leaves the button ready.
    // sendPayment() sets the flag again when the payment is really sent.
    setWorking(_payingOrderIds, orderId, false);
    if (readFailure) {
        corvane::log::console("Error al leer la caja para cobrar: " + *readFailure);
        notify("No se pudo leer la caja para cobrar. Revisa la conexión e inténtalo de nuevo.", viewkit::Notice::Error);
        co_return;
    }
    // The read worked but there is no register, or nobody was signed in at the tap; this is told
    // apart from a failed read above.
    if (!user || !caja) {
        notify("No se encontró una caja activa para cobrar.", viewkit::Notice::Error);
        co_return;
    }
    std::optional<ordersview::PaymentCapture> capture;
    // The register decides the dialog: one that requires a cash breakdown has the notes and coins
    // counted, any other gets the light payment dialog.
    if (caja->requiresCashBreakdown()) {
        auto counted = co_await captureCountedCash(ordersview::cashDue(outstanding));
        capture = std::move(counted);
    } else {
        auto light = co_await captureLightPayment(order, outstanding);
        capture = std::move(light);
    }
    // An empty capture means the cashier backed out, which ends the payment without a message.
    if (!self || !capture) co_return;
    co_await submitPayment(std::move(order), std::move(*caja), std::move(*capture));
}

// Turns the captured amounts into the request for the cloud function and the receipt to print
// later. Both are made from the same order and capture before anything is sent, so the paper
// matches what was asked for.
QCoro::Task<void> OrdersPosPage::submitPayment(SaleOrder order, Caja caja, ordersview::PaymentCapture capture) {
    if (!(capture.amount > 0)) co_return;
    const std::optional<AppUser> user = auth_->currentUser();
    OrderPayment payment;
    payment.request = ordersview::paymentRequest(user ? user->orgId : std::string(), order, caja.id, capture);
    // The receipt shows the register's description, or its id when the description is missing or
    // empty.
    const std::string label = caja.description && !caja.description->empty() ? *caja.description : caja.id;
    payment.receipt = ordersview::paymentReceipt(order, label, capture);
    // A payment that leaves something owing prints as an account statement: a balance of 40 gives
    // true, a balance of 0 or none gives false.
    payment.accountStatement = payment.receipt.balance.value_or(0) > 0;
    co_await sendPayment(std::move(payment), false, ordersview::orderNumberText(order));
}

// Used for a new payment and for one sent again. With resume set, the request comes from what the
// operations object keeps for the order; the payment passed in then supplies the order id and the
// receipt.
QCoro::Task<void> OrdersPosPage::sendPayment(OrderPayment payment, bool resume, std::string number) {
    using Kind = OrderOperationOutcome::Kind;
    QPointer<OrdersPosPage> self(this);
    OrderOperations* operations = &AppScope::of(this).get<OrderOperations>();
    const std::string orderId = payment.request.saleId;
    setWorking(_payingOrderIds, orderId, true);
    // Passed without a move, because the receipt in it is still needed once the answer is in.
    auto call = resume ? operations->resumePayment(orderId) : operations->pay(payment);
    const OrderOperationOutcome outcome = co_await std::move(call);
    if (!self) co_return;
    switch (outcome.kind) {
        // The money is already recorded at this point, so a printer failure is only logged and the
        // cashier is still told that the payment went through. Letting the exception out would
        // skip that message and leave the button working.
        case Kind::recorded: try { co_await _printSaleReceipt(std::move(payment.receipt), payment.accountStatement);
            } catch (const std::exception& e) {
                corvane::log::console(std::string("Pago registrado; error al imprimir recibo: ") + e.what());
            }
            // Checked again because printing waits too, and the page may have closed meanwhile.
            if (self) notify("✅ Pago registrado correctamente.", viewkit::Notice::Success);
            break;
        case Kind::refused:
            notify(q("No se pudo registrar el pago: " +
                     (outcome.message.empty() ? std::string("La función rechazó el pago.") : outcome.message)),
                   viewkit::Notice::Error);
            break;
        case Kind::notSent:
            notify("No hay conexión con el servidor: el pago no se registró. Revisa la red e intenta de nuevo.",
                   viewkit::Notice::Error);
            break;
        // Neither success nor failure may be claimed here. The message asks for another press of
        // the pay button, which makes _payOrder() find the kept payment and resume it. It stays
        // for 10 seconds instead of the usual 4.
        case Kind::unconfirmed:
            notify(q("El servidor no respondió: no se sabe si el pago de la orden " + number +
                     " se registró. Presiona \"Pagar Orden\" otra vez para confirmarlo; no se cobrará dos veces."),
                   viewkit::Notice::Warning, std::chrono::seconds(10));
            break;
        case Kind::busy: break;
    }
    if (self) setWorking(_payingOrderIds, orderId, false);
}

// Printer errors pass through to the caller: sendPayment() logs them, _printOrder() shows them.
QCoro::Task<void> OrdersPosPage::_printSaleReceipt(Sale sale, bool isAccountStatement) {
    const TerminalContext ctx = TerminalContext::of(this);
    ReceiptHeader header = ctx.receiptHeader();
    // No dollar equivalent on the receipt while the organisation's price is not known.
    header.dollarPrice = ctx.dollarPrice().value_or(0);
    auto job = printReceipt(std::move(sale), header, isAccountStatement);
    co_await std::move(job);
}

// Change still owed is counted and taken from the register first, then the breakdown is written to
// the order, and the status comes last. Without change to hand back, only the status is written.
QCoro::Task<void> OrdersPosPage::_finishOrder(SaleOrder order) {
    if (_finishingOrderIds.count(order.id)) co_return;
    // The tree's state holders outlive this page: once the change is counted the writes go on.
    QPointer<OrdersPosPage> self(this);
    // Taken before the first wait, so the writes can go on without reading members of a page that
    // may be gone.
    OrderCubit* orders = orders_;
    CajaCubit* cajas = &AppScope::of(this).get<CajaCubit>();
    const std::string orderId = order.id;
    bool written = true;
    if (order.changeRemaining > 0) {
        const auto& user = auth_->currentUser();
        // Copied out of the user before the dialog waits, because the user reference should not be
        // relied on afterwards.
        const std::optional<std::string> registerId = user ? user->cajaId : std::nullopt;
        auto counted = co_await captureChange(order.changeRemaining);
        if (!counted || !registerId || registerId->empty()) co_return;
        if (self) setWorking(_finishingOrderIds, orderId, true);
        auto subtract = cajas->subtractCashFromCaja(*counted, *registerId);
        co_await std::move(subtract);
        // Works on a copy that differs in the breakdown alone, and the key list names that same
        // field.
        SaleOrder changed = order.copyWith({.changeBreakdown = *counted});
        std::vector<std::string> keys{"changeBreakdown"};
        auto write = orders->updateOrder(std::move(changed), std::move(keys));
        written = co_await std::move(write);
    }
    // The finish button shows that it is working until the write is answered.
    if (self) setWorking(_finishingOrderIds, orderId, true);
    auto finish = orders->updateOrderStatus(orderId);
    // The await stands on the left of && so that the status write is waited for even when the
    // breakdown's write failed. Swapped, a false value in written would skip the wait.
    written = co_await std::move(finish) && written;
    if (!self) co_return;
    setWorking(_finishingOrderIds, orderId, false);
    // A write whose answer was lost may still have been applied: the live list then already shows it done.
    const SaleOrder* shown = findShown(orderId);
    // An error is shown when a write failed and the live list does not show the order as finished
    // either. If the order is no longer in a column, shown is null and the failure counts.
    if (!written && !(shown && ordersview::isKitchenFinished(*shown)))
        notify(q("No se pudo finalizar la orden " + ordersview::orderNumberText(order) +
                 ". Revisa la conexión e inténtalo de nuevo."),
               viewkit::Notice::Error);
}

// Checks that the user has a register and an employee, asks for the details unless a cancellation
// is already kept, then hides the card and sends in the background. The card goes before the
// answer is in, so _cancelOrderInBackground() has to bring it back on failure.
QCoro::Task<void> OrdersPosPage::_showCancelOrderDialog(SaleOrder order) {
    const auto& user = auth_->currentUser();
    if (!user || blankOrMissing(user->cajaId)) {
        notify("No hay una caja activa para cancelar la orden.", viewkit::Notice::Error);
        co_return;
    }
    if (blankOrMissing(user->employeerId)) {
        notify("El usuario no tiene un empleado asociado para cancelar órdenes.", viewkit::Notice::Error);
        co_return;
    }
    QPointer<OrdersPosPage> self(this);
    std::optional<SaleCancellationRequest> request;
    // A cancellation of this order whose answer never came goes again, as it was, with its key.
    const bool resume = AppScope::of(this).get<OrderOperations>().pendingCancellation(order.id).has_value();
    // When resuming, the request stays empty, which is the sign for _cancelOrderInBackground() to
    // repeat the kept one; the cashier is not asked again.
    if (!resume) {
        auto* dialog = new CancelOrderDialog(order.id, order.status, order.totalPaid, *user->cajaId, *user->employeerId,
                                             user->fullName(), this);
        request = co_await viewkit::showDialog<SaleCancellationRequest>(dialog);
        // A closed dialog gives no request, and the order is left as it was.
        if (!request || !self) co_return;
    }
    _hiddenOrderIds.insert(order.id);
    build();
    notify("La cancelación se está procesando.", viewkit::Notice::Pending);
    (void)_cancelOrderInBackground(order.id, std::move(request), ordersview::orderNumberText(order));
}

QCoro::Task<void> OrdersPosPage::_cancelOrderInBackground(std::string orderId,
                                                          std::optional<SaleCancellationRequest> request,
                                                          std::string number) {
    using Kind = OrderOperationOutcome::Kind;
    QPointer<OrdersPosPage> self(this);
    OrderOperations* operations = &AppScope::of(this).get<OrderOperations>();
    auto call = request ? operations->cancel(std::move(*request)) : operations->resumeCancellation(orderId);
    const OrderOperationOutcome outcome = co_await std::move(call);
    // Busy says nothing new about the order, so it ends here without a message or a change to the
    // card.
    if (!self || outcome.kind == Kind::busy) co_return;
    // An answer that never came may still have been recorded: an order the day's list now reads cancelled is.
    bool done = outcome.kind == Kind::recorded;
    if (outcome.kind == Kind::unconfirmed)
        if (const auto* loaded = orders_->as<OrdersLoaded>())
            for (const SaleOrder& o : loaded->orders)
                if (o.id == orderId && isCancelledOrderStatus(o.status)) {
                    // Tells the operations object that the outcome is now known from the list,
                    // since no answer ever confirmed it.
                    operations->cancellationDone(orderId);
                    done = true;
                }
    // The id stays among the hidden ones, so the card does not come back in the time before the
    // live list brings the cancelled order.
    if (done) {
        notify("Orden cancelada correctamente.", viewkit::Notice::Success);
        co_return;
    }
    // Not cancelled, or not known to be: its card comes back (a cancellation that did go through takes it
    // out again through the live list).
    _hiddenOrderIds.erase(orderId);
    build();
    switch (outcome.kind) {
        case Kind::notSent:
            notify("No hay conexión con el servidor: la orden no se canceló. Revisa la red e intenta de nuevo.",
                   viewkit::Notice::Error);
            break;
        case Kind::unconfirmed:
            notify(q("El servidor no respondió: no se sabe si la orden " + number +
                     " se canceló. Presiona \"Cancelar orden\" otra vez para confirmarlo; no se cancelará dos veces."),
                   viewkit::Notice::Warning, std::chrono::seconds(10));
            break;
        // A refusal ends here, as recorded and busy have already returned. The function's own
        // message is shown when it gave one.
        default:
            notify(q(outcome.message.empty() ? std::string("No fue posible cancelar la orden.") : outcome.message),
                   viewkit::Notice::Error);
    }
}

QCoro::Task<void> OrdersPosPage::_printKitchenOrder(SaleOrder order) {
    QPointer<OrdersPosPage> self(this);
    try {
        // Both flags are read before the order is moved. Read inside the call itself, they could
        // be taken from an order that has already been emptied, as the order of evaluating
        // arguments is not fixed.
        const bool driveThru = order.isDriveThru;
        const bool takeaway = order.isTakeaway;
        auto job = printKitchenTicket(std::move(order), driveThru, takeaway);
        co_await std::move(job);
        if (self) notify("Orden enviada a cocina.", viewkit::Notice::Plain);
    } catch (const std::exception& e) {
        if (self) notify(QString("No se pudo imprimir el ticket de cocina: ") + e.what(), viewkit::Notice::Error);
    }
}

// Passes no flags, and a failure goes to the log instead of the screen. It touches no member after
// the wait, so it needs no guard for a closed page.
QCoro::Task<void> OrdersPosPage::_printKitchenPlain(SaleOrder order) {
    try {
        auto job = printKitchenTicket(std::move(order));
        co_await std::move(job);
    } catch (const std::exception& e) {
        corvane::log::console(std::string("Error al imprimir ticket de cocina: ") + e.what());
    }
}

QCoro::Task<void> OrdersPosPage::_printOrder(SaleOrder order) {
    QPointer<OrdersPosPage> self(this);
    // An order that still owes prints as an account statement, a settled one as a receipt. The
    // value is kept so that the message afterwards matches what was printed.
    const bool statement = order.outstandingBalance() > 0;
    try {
        auto job = _printSaleReceipt(ordersview::saleReceiptFromOrder(order), statement);
        co_await std::move(job);
        if (self)
            notify(statement ? "Cuenta enviada a la impresora de ventas." : "Orden enviada a la impresora de ventas.",
                   viewkit::Notice::Plain);
    } catch (const std::exception& e) {
        if (self) notify(QString("No se pudo imprimir la orden: ") + e.what(), viewkit::Notice::Error);
    }
}

void OrdersPosPage::_showInvoiceInfo(const SaleOrder& order) {
    // The dialog's callback may run after the page has closed, so it holds a guarded pointer and
    // drops the notice in that case.
    QPointer<OrdersPosPage> self(this);
    (void)viewkit::showDialog(new InvoiceInfoDialog(order, this, [self](const QString& notice) {
        if (self) self->notify(notice, viewkit::Notice::Warning);
    }));
}
