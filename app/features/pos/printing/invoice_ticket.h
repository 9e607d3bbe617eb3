#pragma once
// The invoice ticket: the organisation's logo, the order with its lines and totals, and the fiscal proof
// the invoice function returned (a QR code of the verification address, the stamp's signature, the
// complement string).
//
//   QByteArray bytes = co_await printing::generateInvoiceTicket(order, reply["data"].asMap(), location,
//                                                               branchName, cashier, false, false, logoUrl);

#include "cloud/value.h"
#include "features/orders/domain/entities/sale_order.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>

#include <optional>
#include <string>

namespace printing {

// The ticket's bytes with the logo given (none: no logo) and the footer's version label. Throws
// TicketError.
QByteArray buildInvoiceTicket(const SaleOrder& order, const cloud::Map& data,
                              const std::optional<std::string>& branchLocation,
                              const std::optional<std::string>& branchName,
                              const std::optional<std::string>& cashierName, bool isDriveThru, bool isTakeaway,
                              const std::optional<QImage>& logo, const std::string& versionLabel);

// The logo for the ticket: from the cache, else downloaded (and cached). Never fails; writes what
// happened to the console.
QCoro::Task<std::optional<QImage>> loadInvoiceLogo(std::optional<std::string> logoUrl);

QCoro::Task<QByteArray> generateInvoiceTicket(SaleOrder order, cloud::Map data,
                                              std::optional<std::string> branchLocation,
                                              std::optional<std::string> branchName,
                                              std::optional<std::string> cashierName, bool isDriveThru, bool isTakeaway,
                                              std::optional<std::string> logoUrl);

}  // namespace printing
