#pragma once
// The day's orders of a branch, the print claim and the two writes the orders view makes.

#include "cloud/firestore.h"
#include "features/orders/domain/entities/shared_orders.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <string>
#include <vector>

class OrdersRepo {
public:
    using ListListener = std::function<void(SharedOrders)>;
    using ErrorListener = std::function<void(const std::string& error)>;

    virtual ~OrdersRepo() = default;

    // A live list of the branch's orders of the current local day: one list per snapshot (an order the
    // snapshot did not change is the same shared object as in the list before), or one error for
    // a snapshot with an unreadable document (the next readable snapshot delivers a list again). The
    // deliveries stop when the returned registration is removed.
    virtual cloud::ListenerRegistration watchOrdersByBranchId(const std::string& branchId, ListListener onList,
                                                              ErrorListener onError) = 0;
    // True when this call set the order's "printed" flag; false when the order is missing or already
    // printed. Fails with "Error claiming order for printing: <cause>".
    virtual QCoro::Task<bool> claimOrderForPrinting(std::string orderId) = 0;
    // Updates "orders/<order.id>" with only the named keys of the order's map, so that what the functions
    // wrote meanwhile (a payment, an invoice) survives; fails with "Error updating order: ...".
    virtual QCoro::Task<void> updateOrder(SaleOrder order, std::vector<std::string> keys) = 0;
    // Sets "status"; fails with "Error updating order status: ...".
    virtual QCoro::Task<void> updateOrderStatus(std::string orderId, std::string status) = 0;
    // The stored "orderNumber" of "orders/<orderId>" (null when the order or the field is missing). Read
    // failures reach the caller as the store reports them.
    virtual QCoro::Task<cloud::Value> fetchOrderNumber(std::string orderId) = 0;
};
