#include "features/orders/domain/order_operations.h"

#include "features/sales/presentation/cubits/sales_cubit.h"
#include "services/functions_client.h"

#include <QPointer>

namespace {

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

std::optional<OrderPayment> OrderOperations::pendingPayment(const std::string& orderId) const {
    const auto kept = payments_.find(orderId);
    if (kept == payments_.end() || paying_.count(orderId)) return std::nullopt;
    return kept->second;
}

std::optional<SaleCancellationRequest> OrderOperations::pendingCancellation(const std::string& orderId) const {
    const auto kept = cancellations_.find(orderId);
    if (kept == cancellations_.end() || cancelling_.count(orderId)) return std::nullopt;
    return kept->second;
}

std::vector<std::string> OrderOperations::keptPayments() const {
    std::vector<std::string> ids;
    for (const auto& [id, payment] : payments_)
        if (!paying_.count(id)) ids.push_back(id);
    return ids;
}

std::vector<std::string> OrderOperations::keptCancellations() const {
    std::vector<std::string> ids;
    for (const auto& [id, request] : cancellations_)
        if (!cancelling_.count(id)) ids.push_back(id);
    return ids;
}

void OrderOperations::cancellationDone(const std::string& orderId) {
    if (!cancelling_.count(orderId)) cancellations_.erase(orderId);
}

QCoro::Task<OrderOperationOutcome> OrderOperations::pay(OrderPayment payment) {
    const std::string orderId = payment.request.saleId;
    if (paying_.count(orderId)) co_return OrderOperationOutcome{};
    keyed(payment.request.idempotencyKey);
    payments_[orderId] = std::move(payment);  // kept from the moment it goes out until its outcome is known
    co_return co_await sendPayment(orderId, false);
}

QCoro::Task<OrderOperationOutcome> OrderOperations::resumePayment(std::string orderId) {
    return sendPayment(std::move(orderId), true);
}

QCoro::Task<OrderOperationOutcome> OrderOperations::sendPayment(std::string orderId, bool resumed) {
    const auto kept = payments_.find(orderId);
    if (kept == payments_.end() || !paying_.insert(orderId).second) co_return OrderOperationOutcome{};
    QPointer<OrderOperations> self(this);
    const PaymentRequest request = kept->second.request;
    auto call = sales_.createPayment(request);
    const FunctionResult result = co_await std::move(call);
    OrderOperationOutcome outcome = outcomeOf(result);
    outcome.resumed = resumed;
    if (!self) co_return outcome;
    paying_.erase(orderId);
    if (outcome.kind != OrderOperationOutcome::Kind::unconfirmed) payments_.erase(orderId);
    co_return outcome;
}

QCoro::Task<OrderOperationOutcome> OrderOperations::cancel(SaleCancellationRequest request) {
    const std::string orderId = request.saleId;
    if (cancelling_.count(orderId)) co_return OrderOperationOutcome{};
    keyed(request.idempotencyKey);
    cancellations_[orderId] = std::move(request);
    co_return co_await sendCancellation(orderId, false);
}

QCoro::Task<OrderOperationOutcome> OrderOperations::resumeCancellation(std::string orderId) {
    return sendCancellation(std::move(orderId), true);
}

QCoro::Task<OrderOperationOutcome> OrderOperations::sendCancellation(std::string orderId, bool resumed) {
    const auto kept = cancellations_.find(orderId);
    if (kept == cancellations_.end() || !cancelling_.insert(orderId).second) co_return OrderOperationOutcome{};
    QPointer<OrderOperations> self(this);
    const SaleCancellationRequest request = kept->second;
    auto call = sales_.cancelSale(request);
    const FunctionResult result = co_await std::move(call);
    OrderOperationOutcome outcome = outcomeOf(result);
    outcome.resumed = resumed;
    if (!self) co_return outcome;
    cancelling_.erase(orderId);
    if (outcome.kind != OrderOperationOutcome::Kind::unconfirmed) cancellations_.erase(orderId);
    co_return outcome;
}
