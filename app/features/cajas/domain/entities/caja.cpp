#include "features/cajas/domain/entities/caja.h"

#include <QString>

using cloud::Map;
using cloud::Value;

namespace {

std::string textOrEmpty(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    return v.isNull() ? std::string() : v.toDisplayString();
}

std::optional<std::string> optText(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    return v.toDisplayString();
}

bool flagOr(const Map& m, std::string_view key, bool fallback) {
    const Value& v = m.get(key);
    if (v.isNull()) return fallback;
    if (!v.isBool()) throw cloud::TypeError("type '" + v.toDisplayString() + "' is not a subtype of type 'bool?' (\"" +
                                            std::string(key) + "\")");
    return v.asBool();
}

bool strictTrue(const Map& m, std::string_view key) {
    const Value& v = m.get(key);
    return v.isBool() && v.asBool();
}

std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

Value optValue(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }
Value optValue(const std::optional<bool>& b) { return b ? Value(*b) : Value(); }

std::string localIso(const corvane::DateTime& t) { return corvane::toIsoString(corvane::DateTime{t.micros, false}); }

}  // namespace

corvane::DateTime Caja::dateFrom(const Value& value) {
    if (value.isTimestamp()) return corvane::DateTime::fromTimestamp(value.asTimestamp());
    if (value.isString())
        if (auto parsed = corvane::parseIsoDateTime(value.asString())) return *parsed;
    return corvane::DateTime{0, false};
}

Caja Caja::fromJson(const Map& json) {
    Caja c;
    c.id = textOrEmpty(json, "id");
    c.orgId = textOrEmpty(json, "orgId");
    c.branchId = textOrEmpty(json, "branchId");
    c.description = optText(json, "description");
    c.lastUpdated = dateFrom(json.get("lastUpdated"));
    if (const Value& b = json.get("cashBreakdown"); !b.isNull()) {
        if (!b.isMap())
            throw cloud::TypeError("type '" + b.toDisplayString() +
                                   "' is not a subtype of type 'Map<String, dynamic>' (\"cashBreakdown\")");
        c.cashBreakdown = CashBreakdown::fromJson(b.asMap());
    }
    c.createdAt = dateFrom(json.get("createdAt"));
    c.isDriveThru = flagOr(json, "isDriveThru", false);
    if (const Value& l = json.get("limite"); !l.isNull()) {
        if (!l.isNumber())
            throw cloud::TypeError("type '" + l.toDisplayString() + "' is not a subtype of type 'num?' (\"limite\")");
        c.limite = l.toDouble();
    }
    c.llevarPorDefault = flagOr(json, "llevarPorDefault", true);
    c.showOutOfStock = flagOr(json, "showOutOfStock", true);
    c.isHub = strictTrue(json, "isHub");
    c.paymentForm = optText(json, "payment_form");
    c.type = optText(json, "type");
    if (const Value& v = json.get("isCash"); v.isBool()) c.isCash = v.asBool();
    c.requireCashBreakdown = strictTrue(json, "requireCashBreakdown");
    return c;
}

Map Caja::toJson() const {
    return Map{{"id", id},
               {"orgId", orgId},
               {"branchId", branchId},
               {"description", optValue(description)},
               {"lastUpdated", localIso(lastUpdated)},
               {"cashBreakdown", cashBreakdown ? Value(cashBreakdown->toJson()) : Value()},
               {"createdAt", localIso(createdAt)},
               {"limite", limite ? Value(*limite) : Value()},
               {"isDriveThru", optValue(isDriveThru)},
               {"llevarPorDefault", optValue(llevarPorDefault)},
               {"showOutOfStock", optValue(showOutOfStock)},
               {"isHub", isHub},
               {"payment_form", optValue(paymentForm)},
               {"type", optValue(type)},
               {"isCash", optValue(isCash)},
               {"requireCashBreakdown", requireCashBreakdown}};
}

bool Caja::isCashRegister() const {
    if (isCash.value_or(false)) return true;
    if (type && lower(*type) == "cash") return true;
    if (paymentForm) {
        const std::string f = lower(*paymentForm);
        if (f == "cash" || f == "efectivo") return true;
    }
    return false;
}
