/*
 * Converts order documents to SaleOrder and back, and works out what is owed and what a status
 * text means. Reading stops at the first value it cannot accept, so no half-filled order gets out.
 * FirebaseOrderRepo::updateOrder picks its fields from the map written here, so a key left out of
 * that map cannot be updated.
 */
#include "features/orders/domain/entities/sale_order.h"

#include "common/entity_json.h"
#include "common/text.h"

#include <cmath>

using cloud::Map;
using cloud::Value;
using namespace entityjson;

namespace {

// Makes " Paid " equal to "paid"; the literals compared with the result therefore have to be
// lower-case.
std::string normalised(std::string_view status) { return corvane::text::foldCase(corvane::text::trim(status)); }

}  // namespace

SaleOrder SaleOrder::fromJson(const Map& json) {
    SaleOrder o;
    o.id = requiredText(json, "id");
    if (const Value& n = json.get("orderNumber"); !n.isNull()) {
        if (!n.isNumber()) wrongKind(n, "orderNumber", "num?");
        // A fraction is cut toward zero, so 12.9 gives 12.
        o.orderNumber = n.isInt() ? n.asInt() : static_cast<std::int64_t>(std::trunc(n.asDouble()));
    }
    o.orgId = requiredText(json, "orgId");
    o.branchId = requiredText(json, "branchId");
    o.clientId = strictOptText(json, "clientId");
    o.comment = strictOptText(json, "comment");
    o.status = requiredText(json, "status");
    const Value& products = json.get("products");
    // An empty list is accepted, but a missing one is not, and a single line that cannot be read
    // fails the whole order.
    if (!products.isList()) wrongKind(products, "products", "List<dynamic>");
    for (const Value& line : products.asList()) {
        if (!line.isMap()) wrongKind(line, "products", "Map<String, dynamic>");
        o.products.push_back(SaleProduct::fromJson(line.asMap()));
    }
    o.total = requiredNumber(json, "total");
    // A missing paid amount becomes 0, while balance below may stay empty: outstandingBalance has
    // to tell a stored 0 from no balance.
    o.totalPaid = looseNumber(json, "totalPaid").value_or(0.0);
    o.cashReceived = looseNumber(json, "cashReceived");
    o.cashChange = looseNumber(json, "cashChange");
    o.tableOrCustomerName = optText(json, "tableOrCustomerName");
    o.notes = optText(json, "notes");
    o.paymentStatus = optText(json, "paymentStatus");
    o.paymentMethod = optText(json, "paymentMethod");
    o.balance = looseNumber(json, "balance");
    o.printKitchenOnly = isTrue(json, "printKitchenOnly");
    o.change = requiredNumber(json, "change");
    o.source = requiredText(json, "source");
    o.timestamp = requiredDateTime(json, "timestamp");
    o.isTakeaway = strictFlag(json, "isTakeaway", false);
    o.printed = strictOptFlag(json, "printed");
    o.changeRemaining = number(json, "changeRemaining", 0);
    if (const Map* b = optMap(json, "changeBreakdown")) o.changeBreakdown = CashBreakdown::fromJson(*b);
    o.isDriveThru = strictFlag(json, "isDriveThru", false);
    o.orderId = strictOptText(json, "orderId");
    o.invoiceId = strictOptText(json, "invoiceId");
    o.invoiceUuid = strictOptText(json, "invoiceUuid");
    o.invoiceStatus = strictOptText(json, "invoiceStatus");
    return o;
}

Map SaleOrder::toJson() const {
    Map m{{"id", id},
          {"orgId", orgId},
          {"branchId", branchId},
          {"clientId", clientId},
          {"comment", comment},
          {"status", status},
          {"products", mapList(products)},
          {"total", total},
          {"totalPaid", totalPaid}};
    // From here to balance, an empty optional leaves its key out, whereas clientId, comment,
    // printed and the invoice fields get a key even when empty. A caller that picks keys from the
    // map thus finds no "notes" to write when notes is empty, and the stored text stays.
    if (cashReceived) m.set("cashReceived", *cashReceived);
    if (cashChange) m.set("cashChange", *cashChange);
    if (tableOrCustomerName) m.set("tableOrCustomerName", *tableOrCustomerName);
    if (notes) m.set("notes", *notes);
    if (paymentStatus) m.set("paymentStatus", *paymentStatus);
    if (paymentMethod) m.set("paymentMethod", *paymentMethod);
    if (balance) m.set("balance", *balance);
    m.set("printKitchenOnly", printKitchenOnly);
    m.set("change", change);
    m.set("source", source);
    m.set("timestamp", timestamp.toTimestamp());
    m.set("isTakeaway", isTakeaway);
    m.set("printed", printed);
    m.set("changeRemaining", changeRemaining);
    m.set("changeBreakdown", changeBreakdown ? Value(changeBreakdown->toJson()) : Value());
    m.set("isDriveThru", isDriveThru);
    m.set("orderId", orderId);
    m.set("invoiceId", invoiceId);
    m.set("invoiceUuid", invoiceUuid);
    m.set("invoiceStatus", invoiceStatus);
    return m;
}

SaleOrder SaleOrder::copyWith(CopyArgs args) const {
    SaleOrder copy = *this;
    if (args.changeBreakdown) copy.changeBreakdown = std::move(args.changeBreakdown);
    if (args.clientId) copy.clientId = std::move(args.clientId);
    return copy;
}

// A paid status wins even over a stored balance of 5. Otherwise a stored balance, 0 included, goes
// before the sum. Without one, total 20 and totalPaid 12.5 give 7.5, while totalPaid 25 gives -5,
// which is raised to 0.
double SaleOrder::outstandingBalance() const {
    if (paymentStatus && normalised(*paymentStatus) == "paid") return 0.0;
    const double owed = balance ? *balance : total - totalPaid;
    return std::max(0.0, owed);
}

bool isCompletedOrderStatus(std::string_view status) {
    const std::string s = normalised(status);
    return s == "completed" || s == "finished";
}

// The whole text has to match one of these, so a longer status that merely contains such a word is
// not cancelled.
bool isCancelledOrderStatus(std::string_view status) {
    const std::string s = normalised(status);
    return s == "cancelled" || s == "canceled" || s == "cancelada" || s == "cancelado";
}
