/*
 * Converts a register between its stored map and `Caja`, and decides whether it handles cash.
 * Reading accepts several date forms through `dateFrom`, while writing always produces text
 * through `localIso`, so a date stored as a timestamp becomes text after a round trip.
 * `isCashRegister` weighs three stored fields, since any one of them may carry the answer.
 */
#include "features/cajas/domain/entities/caja.h"

#include "common/entity_json.h"
#include "common/text.h"

using cloud::Map;
using cloud::Value;
using namespace entityjson;

namespace {

std::string lower(const std::string& s) { return corvane::text::foldCase(s); }

// Rebuilds the value from its microseconds with the flag cleared, so the text carries no zone mark
// whatever the source was.
std::string localIso(const corvane::DateTime& t) { return corvane::toIsoString(corvane::DateTime{t.micros, false}); }

}  // namespace

corvane::DateTime Caja::dateFrom(const Value& value) {
    if (value.isTimestamp()) return corvane::DateTime::fromTimestamp(value.asTimestamp());
    // Text that does not parse falls through to the epoch instead of failing, so a bad date does
    // not block the whole register.
    if (value.isString())
        if (auto parsed = corvane::parseIsoDateTime(value.asString())) return *parsed;
    return corvane::DateTime{0, false};
}

Caja Caja::fromJson(const Map& json) {
    Caja c;
    c.id = text(json, "id");
    c.orgId = text(json, "orgId");
    c.branchId = text(json, "branchId");
    c.description = optText(json, "description");
    c.lastUpdated = dateFrom(json.get("lastUpdated"));
    if (const Map* b = optMap(json, "cashBreakdown")) c.cashBreakdown = CashBreakdown::fromJson(*b);
    c.createdAt = dateFrom(json.get("createdAt"));
    c.isDriveThru = strictFlag(json, "isDriveThru", false);
    c.limite = optNumber(json, "limite");
    c.llevarPorDefault = strictFlag(json, "llevarPorDefault", true);
    c.showOutOfStock = strictFlag(json, "showOutOfStock", true);
    c.isHub = isTrue(json, "isHub");
    c.paymentForm = optText(json, "payment_form");
    c.type = optText(json, "type");
    // Kept optional, as `isCashRegister` falls back on other fields when this one is absent.
    c.isCash = looseFlag(json, "isCash");
    c.requireCashBreakdown = isTrue(json, "requireCashBreakdown");
    return c;
}

Map Caja::toJson() const {
    return Map{{"id", id},
               {"orgId", orgId},
               {"branchId", branchId},
               {"description", description},
               {"lastUpdated", localIso(lastUpdated)},
               {"cashBreakdown", cashBreakdown ? Value(cashBreakdown->toJson()) : Value()},
               {"createdAt", localIso(createdAt)},
               {"limite", limite},
               {"isDriveThru", isDriveThru},
               {"llevarPorDefault", llevarPorDefault},
               {"showOutOfStock", showOutOfStock},
               {"isHub", isHub},
               {"payment_form", paymentForm},
               {"type", type},
               {"isCash", isCash},
               {"requireCashBreakdown", requireCashBreakdown}};
}

// Any one sign is enough, and a false `isCash` does not veto the others: `isCash` false with type
// "Cash" still gives true. Case is ignored, so a payment form of "Efectivo" counts too.
bool Caja::isCashRegister() const {
    if (isCash.value_or(false)) return true;
    if (type && lower(*type) == "cash") return true;
    if (paymentForm) {
        const std::string f = lower(*paymentForm);
        if (f == "cash" || f == "efectivo") return true;
    }
    return false;
}
