#pragma once
// States of the day's order list.

#include "features/orders/domain/entities/shared_orders.h"

#include <string>
#include <variant>

struct OrdersInitial {};
struct OrdersLoading {};
struct OrdersLoaded {
    SharedOrders orders;  // the latest snapshot, in the database's document order (shared, read-only)
};
struct OrdersError {
    std::string message;
};

using OrdersStates = std::variant<OrdersInitial, OrdersLoading, OrdersLoaded, OrdersError>;
