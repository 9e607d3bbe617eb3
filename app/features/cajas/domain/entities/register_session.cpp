/*
 * Reads a register session leniently and tells whether it is open, coping with the two shapes in
 * which the opener may be stored.
 */
#include "features/cajas/domain/entities/register_session.h"

#include "common/entity_json.h"
#include "common/text.h"

using namespace entityjson;

RegisterSession RegisterSession::fromJson(const cloud::Map& json) {
    RegisterSession s;
    s.id = text(json, "id");
    s.registerId = text(json, "registerId");
    s.status = text(json, "status");
    s.openedAt = looseDateTime(json, "openedAt");
    // Recorded separately because the parsed date no longer shows which stored form it came from.
    s.openedAtIsTimestamp = json.get("openedAt").isTimestamp();
    const cloud::Value& openedBy = json.get("openedBy");
    // Only one branch runs, so the name and employee id are never set together with the plain
    // text.
    if (openedBy.isMap()) {
        s.openedByName = optText(openedBy.asMap(), "name");
        s.openedByEmployeeId = optText(openedBy.asMap(), "employeeId");
    } else {
        s.openedByText = optText(json, "openedBy");
    }
    s.baseCashMXN = looseNumber(json, "baseCashMXN").value_or(0);
    s.baseCashUSD = looseNumber(json, "baseCashUSD").value_or(0);
    return s;
}

bool RegisterSession::isOpen() const {
    const std::string s = corvane::text::foldCase(status);
    return s == "open" || s == "opened";
}
