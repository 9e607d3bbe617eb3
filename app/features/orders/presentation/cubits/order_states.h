#pragma once
// States of the day's order list.

#include "features/orders/domain/entities/sale_order.h"

#include <string>
#include <variant>
#include <vector>

struct OrdersInitial {};
struct OrdersLoading {};
struct OrdersLoaded {
    std::vector<SaleOrder> orders;  // the latest snapshot, in the database's document order
};
struct OrdersError {
    std::string message;
};

using OrdersStates = std::variant<OrdersInitial, OrdersLoading, OrdersLoaded, OrdersError>;
