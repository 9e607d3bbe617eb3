#pragma once
// The test pages of the settings screen: a made-up sale and a made-up kitchen order, printed as the
// terminal prints real ones, so that a cashier sees what the chosen printer makes of them.
//
//   QByteArray bytes = co_await testTicketBytes(TestTicket::Kitchen);
//   co_await printUsbTicketWindows(bytes, printer);

#include "features/orders/domain/entities/sale_order.h"
#include "features/sales/domain/entities/sale.h"

#include <QByteArray>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

enum class TestTicket { Sale, Kitchen };

// Two burgers and a soft drink paid in cash, ids marked "test-", stamped now.
Sale testTicketSale();
// The same products as a pending kitchen order number 999.
SaleOrder testTicketOrder();
// The ticket's bytes: the sale's receipt (a test branch's address, phone and cashier) or the kitchen order.
QCoro::Task<QByteArray> testTicketBytes(TestTicket which);
