/*
 * Sends payments and cancellations of orders and remembers each until its outcome is known, so
 * that an unconfirmed one can be sent again under the same idempotency key. New operations get
 * their key and pass through start, resumed ones go straight to send. Each kind has its own store,
 * where kept holds the operations by order id and onTheirWay the ids with a call running.
 */
#include "features/orders/domain/order_operations.h"

#include "features/sales/presentation/cubits/sales_cubit.h"
#include "services/functions_client.h"

#include <QPointer>

namespace {

// This has to happen before the operation is stored: a resumed send reuses the stored request, and
// so its key.
void keyed(std::optional<std::string>& key) {
    if (!key || key->empty()) key = FunctionsClient::newIdempotencyKey();
}

}  // namespace

OrderOperations::OrderOperations(SalesCubit& sales, QObject* parent) : QObject(parent), sales_(sales) {}

OrderOperationOutcome OrderOperations::outcomeOf(const FunctionResult& result) {
    using Kind = OrderOperationOutcome::Kind;
    if (result.ok()) return {.kind = Kind::recorded};
    if (result.outcomeUnknown()) return {.kind = Kind::unconfirmed};
    if (result.neverSent()) return {.kind = Kind::notSent};
    return {.kind = Kind::refused, .message = result.message().value_or("")};
}

template <typename Operation>
std::optional<Operation> OrderOperations::Kept<Operation>::pending(const std::string& orderId) const {
    const auto found = kept.find(orderId);
    // A running call may still settle the operation, so it is not reported as pending meanwhile.
    if (found == kept.end() || onTheirWay.count(orderId)) return std::nullopt;
    return found->second;
}

template <typename Operation>
std::vector<std::string> OrderOperations::Kept<Operation>::ids() const {
    std::vector<std::string> out;
    for (const auto& [id, op] : kept)
        if (!onTheirWay.count(id)) out.push_back(id);
    return out;
}

template <typename Operation, typename Post>
QCoro::Task<OrderOperationOutcome> OrderOperations::start(Kept<Operation>& ops, std::string orderId, Operation op,
                                                          Post post) {
    // Checked before the store is written, so a second request cannot replace the one being sent.
    // An operation that is kept but idle is replaced, key included; resuming is the way to repeat
    // it.
    if (ops.onTheirWay.count(orderId)) co_return OrderOperationOutcome{};
    ops.kept[orderId] = std::move(op);  // kept from the moment it goes out until its outcome is known
    co_return co_await send(ops, std::move(orderId), false, std::move(post));
}

template <typename Operation, typename Post>
QCoro::Task<OrderOperationOutcome> OrderOperations::send(Kept<Operation>& ops, std::string orderId, bool resumed,
                                                         Post post) {
    const auto found = ops.kept.find(orderId);
    // The insert tests and marks the order in one step before any suspension, so a second call for
    // the same order gets a default outcome and sends nothing.
    if (found == ops.kept.end() || !ops.onTheirWay.insert(orderId).second) co_return OrderOperationOutcome{};
    QPointer<OrderOperations> self(this);
    const Operation op = found->second;  // the call may read it until it ends
    auto call = post(op);
    const FunctionResult result = co_await std::move(call);
    OrderOperationOutcome outcome = outcomeOf(result);
    outcome.resumed = resumed;
    // The object may be destroyed during the wait, and ops is one of its members, so only locals
    // may be used then. The caller still gets the outcome.
    if (!self) co_return outcome;
    ops.onTheirWay.erase(orderId);
    // Recorded, refused and not sent all end the operation; only unconfirmed leaves it in kept for
    // a resume.
    if (outcome.kind != OrderOperationOutcome::Kind::unconfirmed) ops.kept.erase(orderId);
    co_return outcome;
}

std::optional<OrderPayment> OrderOperations::pendingPayment(const std::string& orderId) const {
    return payments_.pending(orderId);
}

std::optional<SaleCancellationRequest> OrderOperations::pendingCancellation(const std::string& orderId) const {
    return cancellations_.pending(orderId);
}

std::vector<std::string> OrderOperations::keptPayments() const { return payments_.ids(); }

std::vector<std::string> OrderOperations::keptCancellations() const { return cancellations_.ids(); }

// A cancellation being sent is left alone, since send drops or keeps it by its own outcome.
void OrderOperations::cancellationDone(const std::string& orderId) {
    if (!cancellations_.onTheirWay.count(orderId)) cancellations_.kept.erase(orderId);
}

QCoro::Task<OrderOperationOutcome> OrderOperations::pay(OrderPayment payment) {
    // Copied out before payment is moved away; both then travel into start by value, so its
    // coroutine does not depend on this function's locals.
    std::string orderId = payment.request.saleId;
    keyed(payment.request.idempotencyKey);
    return start(payments_, std::move(orderId), std::move(payment),
                 [this](const OrderPayment& p) { return sales_.createPayment(p.request); });
}

QCoro::Task<OrderOperationOutcome> OrderOperations::resumePayment(std::string orderId) {
    return send(payments_, std::move(orderId), true,
                [this](const OrderPayment& p) { return sales_.createPayment(p.request); });
}

QCoro::Task<OrderOperationOutcome> OrderOperations::cancel(SaleCancellationRequest request) {
    std::string orderId = request.saleId;
    keyed(request.idempotencyKey);
    return start(cancellations_, std::move(orderId), std::move(request),
                 [this](const SaleCancellationRequest& r) { return sales_.cancelSale(r); });
}

// With nothing kept for the order, send returns a default outcome and makes no call.
QCoro::Task<OrderOperationOutcome> OrderOperations::resumeCancellation(std::string orderId) {
    return send(cancellations_, std::move(orderId), true,
                [this](const SaleCancellationRequest& r) { return sales_.cancelSale(r); });
}
