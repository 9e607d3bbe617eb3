/*
 * Plain decisions for automatic printing that depend only on their arguments and keep no state
 * between calls. Status words go through lower before they are compared, so letter case never
 * matters. The order flows two ways: saleForReceipt turns it into a receipt record that carries
 * the label from registerLabel, while routeKitchenLines splits its lines by printer and
 * kitchenCopy wraps one such group as an order of its own.
 */
#include "features/pos/services/auto_printing_rules.h"

#include "common/text.h"
#include "features/sales/domain/sale_line_groups.h"

#include <algorithm>

namespace autoprint {

namespace {

std::string lower(std::string_view s) { return corvane::text::foldCase(s); }

}  // namespace

bool isNew(const SaleOrder& order) {
    const std::string status = lower(order.status);
    return (status == "pending" || status == "new") && !order.printed.value_or(false);
}

bool receiptIsDue(const SaleOrder& o) {
    if (o.outstandingBalance() > 0) return false;
    const std::string status = lower(o.paymentStatus.value_or(""));
    // An order with no payment status passes this test as an empty string, so a zero balance alone
    // makes its receipt due unless it is marked for the kitchen only.
    if (status == "pending" || status == "partial") return false;
    return !o.printKitchenOnly;
}

std::string registerLabel(const TerminalContext& c) {
    if (!c.user || !c.user->cajaId || c.user->cajaId->empty() || !c.registers) return {};
    const std::optional<Caja> own = c.ownRegister();
    return own && own->description ? *own->description : std::string("Sin nombre");
}

Sale saleForReceipt(const SaleOrder& o, const std::string& label) {
    Sale s = Sale::fromOrder(o);
    s.cajaId = label;
    s.cashReceived = o.cashReceived;
    s.cashChange = o.cashChange;
    return s;
}

SaleLineGroups routeKitchenLines(const std::vector<SaleProduct>& lines,
                                 const std::map<std::string, CategoryPrinterConfig>& routes) {
    return groupSaleLines(lines, [&](const SaleProduct& line) {
        // A line without a product, without a category or with an unrouted category falls through
        // to the default route, so no line is dropped.
        if (line.product && !line.product->categoria.empty())
            if (auto it = routes.find(line.product->categoria); it != routes.end()) return it->second.printerId;
        return kDefaultRoute;
    });
}

// The total, balance and payment fields stay those of the whole order even when only some lines
// are passed. Fields are copied one by one, so a field added to SaleOrder reaches the kitchen
// ticket only when it is also copied here.
SaleOrder kitchenCopy(const SaleOrder& o, std::vector<SaleProduct> lines) {
    SaleOrder c;
    c.id = o.id;
    c.orderNumber = o.orderNumber;
    c.orgId = o.orgId;
    c.branchId = o.branchId;
    c.clientId = o.clientId;
    c.status = o.status;
    c.total = o.total;
    c.totalPaid = o.totalPaid;
    c.tableOrCustomerName = o.tableOrCustomerName;
    c.notes = o.notes;
    c.paymentStatus = o.paymentStatus;
    c.balance = o.balance;
    c.change = o.change;
    c.source = o.source;
    c.timestamp = o.timestamp;
    c.isTakeaway = o.isTakeaway;
    c.isDriveThru = o.isDriveThru;
    c.products = std::move(lines);
    c.printKitchenOnly = false;
    c.changeRemaining = 0;
    return c;
}

}  // namespace autoprint
