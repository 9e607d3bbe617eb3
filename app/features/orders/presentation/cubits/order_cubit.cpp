/*
 * Turns the repository's order snapshots and errors into published states, and runs the two order
 * writes as coroutines that answer true or false where the repository would throw. The one
 * subscription is replaced by a new watch and removed on close and on destruction.
 */
#include "features/orders/presentation/cubits/order_cubit.h"

#include "platform/log.h"

#include <QPointer>

OrderCubit::OrderCubit(OrdersRepo& repo, QObject* parent)
    : viewkit::Cubit<OrdersStates>(OrdersInitial{}, parent), repo_(repo) {}

OrderCubit::~OrderCubit() { subscription_.remove(); }

void OrderCubit::watchOrdersByBranchId(const std::string& branchId) {
    subscription_.remove();
    // The old subscription is already gone at this point, so a call after close() ends with
    // nothing listening.
    if (isClosed()) return;
    if (!is<OrdersLoaded>()) publish(OrdersLoading{});
    // The listeners can outlive this object, so they go through a pointer that reads null once it
    // is destroyed.
    QPointer<OrderCubit> self(this);
    subscription_ = repo_.watchOrdersByBranchId(
        branchId,
        [self](SharedOrders orders) {
            if (self) self->publish(OrdersLoaded{std::move(orders)});
        },
        [self](const std::string& error) {
            corvane::log::console(error);
            if (self) self->publish(OrdersError{"Failed to fetch orders: " + error});
        });
}

QCoro::Task<bool> OrderCubit::updateOrder(SaleOrder order, std::vector<std::string> keys) {
    OrdersRepo& repo = repo_;
    // Copied before the order is moved away, since the failure message still needs it. After the
    // wait only locals are used, not the cubit's members.
    const std::string orderId = order.id;
    try {
        auto task1 =
            repo.updateOrder(std::move(order), std::move(keys));  // the call outside the co_await (GCC 12 temporaries)
        co_await std::move(task1);
    } catch (const std::exception& e) {
        corvane::log::console("🚨 [OrderCubit] Failed to update order " + orderId + ": Exception: " + e.what());
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> OrderCubit::updateOrderStatus(std::string orderId) {
    const std::string status = "finished";
    corvane::log::console("📤 [OrderCubit] updateOrderStatus orderId=" + orderId + " status=" + status);
    OrdersRepo& repo = repo_;
    try {
        auto task2 = repo.updateOrderStatus(orderId, status);  // the call outside the co_await (GCC 12 temporaries)
        co_await std::move(task2);
        corvane::log::console("✅ [OrderCubit] updateOrderStatus completado orderId=" + orderId);
    } catch (const std::exception& e) {
        corvane::log::console("🚨 [OrderCubit] Error updateOrderStatus orderId=" + orderId + ": Exception: " + e.what());
        co_return false;
    }
    co_return true;
}

void OrderCubit::close() {
    subscription_.remove();
    viewkit::Cubit<OrdersStates>::close();
}
