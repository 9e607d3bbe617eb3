#pragma once
// The kitchen ticket: what to prepare for one order, in large print and without prices.
//
//   QByteArray bytes = co_await printing::generateKitchenOrderTicket(order, /*isDriveThru=*/false,
//                                                                    /*isTakeaway=*/true);

#include "features/orders/domain/entities/sale_order.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <string>
#include <string_view>

namespace printing {

// Throws TicketError.
QByteArray buildKitchenTicket(const SaleOrder& order, bool isDriveThru = false, bool isTakeaway = false);

QCoro::Task<QByteArray> generateKitchenOrderTicket(SaleOrder order, bool isDriveThru = false, bool isTakeaway = false);

// Empty for max < 1; whole when it fits; else the first max - 3 characters and "..." (the first max
// characters when max is 1 to 3).
std::string truncateKitchenLine(std::string_view text, int max);

}  // namespace printing
