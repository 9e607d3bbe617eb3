#include "features/orders/domain/entities/sale_order.h"

#include <QString>

#include <cmath>
#include <limits>

using cloud::Map;
using cloud::TypeError;
using cloud::Value;

namespace {

const char* kindName(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null: return "Null";
    case Value::Type::Bool: return "bool";
    case Value::Type::Int: return "int";
    case Value::Type::Double: return "double";
    case Value::Type::String: return "String";
    case Value::Type::Timestamp: return "Timestamp";
    case Value::Type::List: return "List";
    case Value::Type::Map: return "Map";
    }
    return "?";
}

[[noreturn]] void wrongKind(std::string_view key, const Value& v, const char* wanted) {
    throw TypeError("type '" + std::string(kindName(v)) + "' is not a subtype of type '" + wanted + "' (\"" +
                    std::string(key) + "\")");
}

std::string requiredText(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    if (!v.isString()) wrongKind(key, v, "String");
    return v.asString();
}

// Text or none; another kind fails.
std::optional<std::string> strictOptText(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isString()) wrongKind(key, v, "String?");
    return v.asString();
}

// Any value in its text form; missing or null gives none.
std::optional<std::string> anyText(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    return v.toDisplayString();
}

double requiredNumber(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    if (!v.isNumber()) wrongKind(key, v, "num");
    return v.toDouble();
}

// A number gives a real; anything else none.
std::optional<double> looseNumber(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    if (!v.isNumber()) return std::nullopt;
    return v.toDouble();
}

// Missing or null gives the fallback; otherwise a boolean is required.
bool strictFlag(const Map& m, std::string_view key, bool fallback) {
    const Value& v = m.get(key);
    if (v.isNull()) return fallback;
    if (!v.isBool()) wrongKind(key, v, "bool");
    return v.asBool();
}

corvane::DateTime readTimestamp(const Map& m) {
    const Value& v = m.get("timestamp");
    if (v.isTimestamp()) return corvane::DateTime::fromTimestamp(v.asTimestamp());
    if (!v.isString()) wrongKind("timestamp", v, "String");
    return corvane::parseIsoDateTimeOrThrow(v.asString());
}

Value optValue(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

QString normalised(std::string_view status) {
    return QString::fromUtf8(status.data(), static_cast<qsizetype>(status.size())).trimmed().toLower();
}

}  // namespace

SaleOrder SaleOrder::fromJson(const Map& json) {
    SaleOrder o;
    o.id = requiredText(json, "id");
    if (const Value& n = json.get("orderNumber"); !n.isNull()) {
        if (!n.isNumber()) wrongKind("orderNumber", n, "num?");
        o.orderNumber = n.isInt() ? n.asInt() : static_cast<std::int64_t>(std::trunc(n.asDouble()));
    }
    o.orgId = requiredText(json, "orgId");
    o.branchId = requiredText(json, "branchId");
    o.clientId = strictOptText(json, "clientId");
    o.comment = strictOptText(json, "comment");
    o.status = requiredText(json, "status");
    const Value& products = json.get("products");
    if (!products.isList()) wrongKind("products", products, "List<dynamic>");
    for (const Value& line : products.asList()) {
        if (!line.isMap()) wrongKind("products", line, "Map<String, dynamic>");
        o.products.push_back(SaleProduct::fromJson(line.asMap()));
    }
    o.total = requiredNumber(json, "total");
    o.totalPaid = looseNumber(json, "totalPaid").value_or(0.0);
    o.cashReceived = looseNumber(json, "cashReceived");
    o.cashChange = looseNumber(json, "cashChange");
    o.tableOrCustomerName = anyText(json, "tableOrCustomerName");
    o.notes = anyText(json, "notes");
    o.paymentStatus = anyText(json, "paymentStatus");
    o.paymentMethod = anyText(json, "paymentMethod");
    o.balance = looseNumber(json, "balance");
    const Value& kitchenOnly = json.get("printKitchenOnly");
    o.printKitchenOnly = kitchenOnly.isBool() && kitchenOnly.asBool();
    o.change = requiredNumber(json, "change");
    o.source = requiredText(json, "source");
    o.timestamp = readTimestamp(json);
    o.isTakeaway = strictFlag(json, "isTakeaway", false);
    if (const Value& p = json.get("printed"); !p.isNull()) {
        if (!p.isBool()) wrongKind("printed", p, "bool?");
        o.printed = p.asBool();
    }
    if (const Value& r = json.get("changeRemaining"); !r.isNull()) o.changeRemaining = requiredNumber(json, "changeRemaining");
    if (const Value& b = json.get("changeBreakdown"); !b.isNull()) {
        if (!b.isMap()) wrongKind("changeBreakdown", b, "Map<String, dynamic>");
        o.changeBreakdown = CashBreakdown::fromJson(b.asMap());
    }
    o.isDriveThru = strictFlag(json, "isDriveThru", false);
    o.orderId = strictOptText(json, "orderId");
    o.invoiceId = strictOptText(json, "invoiceId");
    o.invoiceUuid = strictOptText(json, "invoiceUuid");
    o.invoiceStatus = strictOptText(json, "invoiceStatus");
    return o;
}

Map SaleOrder::toJson() const {
    cloud::List lines;
    lines.reserve(products.size());
    for (const auto& p : products) lines.emplace_back(p.toJson());
    Map m{{"id", id},
          {"orgId", orgId},
          {"branchId", branchId},
          {"clientId", optValue(clientId)},
          {"comment", optValue(comment)},
          {"status", status},
          {"products", std::move(lines)},
          {"total", total},
          {"totalPaid", totalPaid}};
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
    m.set("printed", printed ? Value(*printed) : Value());
    m.set("changeRemaining", changeRemaining);
    m.set("changeBreakdown", changeBreakdown ? Value(changeBreakdown->toJson()) : Value());
    m.set("isDriveThru", isDriveThru);
    m.set("orderId", optValue(orderId));
    m.set("invoiceId", optValue(invoiceId));
    m.set("invoiceUuid", optValue(invoiceUuid));
    m.set("invoiceStatus", optValue(invoiceStatus));
    return m;
}

SaleOrder SaleOrder::copyWith(CopyArgs args) const {
    SaleOrder copy = *this;
    if (args.changeBreakdown) copy.changeBreakdown = std::move(args.changeBreakdown);
    if (args.clientId) copy.clientId = std::move(args.clientId);
    return copy;
}

double SaleOrder::outstandingBalance() const {
    if (paymentStatus && normalised(*paymentStatus) == "paid") return 0.0;
    const double owed = balance ? *balance : total - totalPaid;
    return std::max(0.0, owed);
}

bool isCompletedOrderStatus(std::string_view status) {
    const QString s = normalised(status);
    return s == "completed" || s == "finished";
}

bool isCancelledOrderStatus(std::string_view status) {
    const QString s = normalised(status);
    return s == "cancelled" || s == "canceled" || s == "cancelada" || s == "cancelado";
}
