#pragma once
// The one live list of the branch's orders of the day, plus the orders view's two writes. The automatic
// printing listens to the states and claims orders through repo().

#include "features/orders/domain/repos/orders_repo.h"
#include "features/orders/presentation/cubits/order_states.h"
#include "viewkit/cubit.h"

#include <memory>

class OrderCubit : public viewkit::Cubit<OrdersStates> {
public:
    // The repository is shared and outlives the state holder.
    explicit OrderCubit(OrdersRepo& repo, QObject* parent = nullptr);
    ~OrderCubit() override;

    // (Re)starts the live list of that branch's orders of the current local day. A list already shown
    // stays shown until the new subscription's first list.
    void watchOrdersByBranchId(const std::string& branchId);
    // Writes the named keys of the order (those the action changed, e.g. {"clientId"}); the rest of the
    // stored order is left as the functions last wrote it. True once written; false when the write failed
    // (written to the console). Neither changes the state: the live list brings what was written, and a
    // failed write leaves the list as it was (the view that wrote tells the cashier).
    QCoro::Task<bool> updateOrder(SaleOrder order, std::vector<std::string> keys);
    // Sets the order's status to "finished"; as updateOrder.
    QCoro::Task<bool> updateOrderStatus(std::string orderId);

    void close() override;

    OrdersRepo& repo() { return repo_; }

private:
    OrdersRepo& repo_;
    cloud::ListenerRegistration subscription_;
};
