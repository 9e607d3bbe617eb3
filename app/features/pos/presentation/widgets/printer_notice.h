#pragma once
// The notice that a ticket was not printed because no printer is set for it: told to the cashier once per
// order (the receipt and the kitchen ticket of one order are one notice), whoever found out.
//
//   tellTicketNotPrinted(this, order.id, order.orderNumber);

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

// Shows the notice over `where` unless this order's was shown already. Says whether it was shown.
bool tellTicketNotPrinted(QWidget* where, const std::string& orderId, std::optional<std::int64_t> orderNumber);
