#include "features/pos/services/auto_printing_rules.h"

#include "common/text.h"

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

std::vector<std::pair<std::string, std::vector<SaleProduct>>> routeKitchenLines(
    const std::vector<SaleProduct>& lines, const std::map<std::string, CategoryPrinterConfig>& routes) {
    std::vector<std::pair<std::string, std::vector<SaleProduct>>> groups;
    for (const SaleProduct& line : lines) {
        std::string key = kDefaultRoute;
        if (line.product && !line.product->categoria.empty()) {
            auto it = routes.find(line.product->categoria);
            if (it != routes.end()) key = it->second.printerId;
        }
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == key; });
        if (g == groups.end())
            groups.push_back({key, {line}});
        else
            g->second.push_back(line);
    }
    return groups;
}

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
