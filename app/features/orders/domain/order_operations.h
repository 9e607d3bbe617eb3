#pragma once
// The orders view's operations that record money: the payment of an order's balance and the cancellation
// of an order. Each carries the idempotency key of the operation the cashier started. When its answer never
// came (the server may have recorded it) the operation is kept, key and all, and the next pay or cancel of
// that order sends that same operation again: the function recognises the key and answers with what it
// recorded, so nothing is recorded twice. Kept in the scope: leaving the orders view and coming back keeps
// them.
//
//   OrderOperations& ops = scope.get<OrderOperations>();
//   OrderOperationOutcome o = ops.pendingPayment(orderId) ? co_await ops.resumePayment(orderId)
//                                                         : co_await ops.pay({request, receipt});
//   if (o.kind == OrderOperationOutcome::Kind::unconfirmed) ...   // say so; the next tap sends it again

#include "features/sales/domain/entities/function_requests.h"
#include "features/sales/domain/entities/sale.h"

#include <QObject>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FunctionResult;
class SalesCubit;

struct OrderOperationOutcome {
    enum class Kind {
        recorded,     // the function recorded it (or had recorded it: a kept operation sent again)
        refused,      // the function refused it: nothing recorded (message)
        notSent,      // no server could be reached: nothing recorded
        unconfirmed,  // sent, no answer: kept, the next tap sends it again
        busy,         // that order's operation is on its way already: nothing done
    };
    Kind kind = Kind::busy;
    std::string message;   // the function's message, for a refusal
    bool resumed = false;  // the kept operation, sent again
};

// A payment as the cashier started it: the request (with its key once sent) and the receipt that prints
// once it is recorded.
struct OrderPayment {
    PaymentRequest request;
    Sale receipt;
    bool accountStatement = false;  // the receipt prints as an account statement (a balance is left)
};

class OrderOperations : public QObject {
public:
    // The state holder is shared and outlives this object.
    explicit OrderOperations(SalesCubit& sales, QObject* parent = nullptr);

    // The payment or cancellation of that order whose outcome is not known; none when there is none (or
    // while it is on its way).
    std::optional<OrderPayment> pendingPayment(const std::string& orderId) const;
    std::optional<SaleCancellationRequest> pendingCancellation(const std::string& orderId) const;

    // Posts a new operation (its key is made now when it carries none); kept when the outcome is unknown.
    QCoro::Task<OrderOperationOutcome> pay(OrderPayment payment);
    QCoro::Task<OrderOperationOutcome> cancel(SaleCancellationRequest request);
    // Sends the kept operation of that order again, with its key; busy when none is kept.
    QCoro::Task<OrderOperationOutcome> resumePayment(std::string orderId);
    QCoro::Task<OrderOperationOutcome> resumeCancellation(std::string orderId);
    // The orders whose operation is kept (not on its way).
    std::vector<std::string> keptPayments() const;
    std::vector<std::string> keptCancellations() const;
    // The kept cancellation of that order is known done (the order reads cancelled): it is kept no more.
    void cancellationDone(const std::string& orderId);

    // The outcome a function's result tells.
    static OrderOperationOutcome outcomeOf(const FunctionResult& result);

private:
    // One kind of operation, by order id: those kept (their outcome unknown, or on their way) and those on
    // their way.
    template <typename Operation>
    struct Kept {
        std::map<std::string, Operation> kept;
        std::set<std::string> onTheirWay;

        std::optional<Operation> pending(const std::string& orderId) const;
        std::vector<std::string> ids() const;
    };

    // Keeps the new operation of that order (unless one is on its way) and sends it.
    template <typename Operation, typename Post>
    QCoro::Task<OrderOperationOutcome> start(Kept<Operation>& ops, std::string orderId, Operation op, Post post);
    // Sends the kept operation of that order with `post` (a call of the sales state holder); it stays kept
    // only while its outcome is unknown.
    template <typename Operation, typename Post>
    QCoro::Task<OrderOperationOutcome> send(Kept<Operation>& ops, std::string orderId, bool resumed, Post post);

    SalesCubit& sales_;
    Kept<OrderPayment> payments_;
    Kept<SaleCancellationRequest> cancellations_;
};
