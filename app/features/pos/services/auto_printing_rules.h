#pragma once
// The automatic printing's rules, without printers: which orders print, whether an order's receipt is due,
// what the receipt names as its register, and how an order's lines are routed to the kitchen printers.
// AutoPrinting (auto_printing.h) applies them; each is tested as a table.
//
//   if (autoprint::isNew(order) && autoprint::receiptIsDue(order)) ...
//   for (const auto& [printerId, lines] : autoprint::routeKitchenLines(order.products, routes)) ...

#include "features/orders/domain/entities/sale_order.h"
#include "features/pos/domain/entities/printer.h"
#include "features/pos/services/terminal_context.h"
#include "features/sales/domain/entities/sale.h"
#include "features/sales/domain/sale_line_groups.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace autoprint {

// The printer id of the lines that no category route names: this terminal's kitchen printer.
inline const std::string kDefaultRoute = "default";

// An order of the day that prints once: status "pending" or "new" (any letter case), not printed yet.
bool isNew(const SaleOrder& order);
// The receipt prints with the kitchen tickets when the order is settled (nothing outstanding, payment
// neither pending nor partial) and not marked for the kitchen only.
bool receiptIsDue(const SaleOrder& order);
// The register a receipt names: the user's own register's description, "Sin nombre" when it has none or is
// not among the loaded ones, and nothing while the registers are not loaded or the user has none.
std::string registerLabel(const TerminalContext& context);
// The receipt's record of an order, with the register and the cash the order recorded.
Sale saleForReceipt(const SaleOrder& order, const std::string& registerLabel);
// The order's lines grouped by printer id, in order of first appearance: a line whose category has a route
// goes to that route's printer, every other line to kDefaultRoute.
SaleLineGroups routeKitchenLines(const std::vector<SaleProduct>& lines,
                                 const std::map<std::string, CategoryPrinterConfig>& routes);
// A copy of the order holding only some of its lines, for one printer's kitchen ticket.
SaleOrder kitchenCopy(const SaleOrder& order, std::vector<SaleProduct> lines);

}  // namespace autoprint
