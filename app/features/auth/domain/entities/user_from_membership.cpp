/*
 * Overlays a profile reply on a copy of the base user. A given membership first replaces
 * everything tied to the branch; the user record then fills the personal fields, each keeping the
 * base's value where the record has none. ProfileReading decides whether texts are trimmed and
 * whether second key names are tried.
 */
#include "features/auth/domain/entities/user_from_membership.h"

#include "common/text.h"
#include "services/user_profile_service.h"

#include <stdexcept>

namespace {

using corvane::text::trim;

// The texts of a list value (null elements dropped); none gives an empty list, another value is a failure.
std::vector<std::string> textsOfList(const cloud::Value& v, const char* what, bool trimmed, bool dropEmpty) {
    std::vector<std::string> out;
    if (v.isNull()) return out;
    // The failure names the field through `what`; a missing value has already returned an empty
    // list above.
    if (!v.isList()) throw std::runtime_error(std::string("type '") + what + "' is not a list");
    for (const auto& e : v.asList()) {
        if (e.isNull()) continue;
        std::string text = trimmed ? trim(e.toDisplayString()) : e.toDisplayString();
        // Tested after trimming, so with both flags set [" a ", "  ", null] gives just "a".
        if (dropEmpty && text.empty()) continue;
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

AppUser userFromMembership(const AppUser& base, const cloud::Map& record, const cloud::Map* membership,
                           ProfileReading reading) {
    // Missing, null and empty texts count as none.
    auto text = [&](const cloud::Value& v) -> std::optional<std::string> {
        if (!reading.trimmed) return profiletext::textOf(v);
        if (v.isNull()) return std::nullopt;
        std::string t = trim(v.toDisplayString());
        if (t.empty()) return std::nullopt;
        return t;
    };
    auto first = [&](std::initializer_list<const char*> keys) -> std::optional<std::string> {
        // The order of the keys is their priority, and an empty text lets the next key have its
        // turn.
        for (const char* key : keys)
            if (auto v = text(record.get(key))) return v;
        return std::nullopt;
    };

    AppUser user = base;
    if (membership) {
        const cloud::Value& registers = membership->get("registers");
        user.registers = registers.isMap() ? std::optional<cloud::Map>(registers.asMap()) : std::nullopt;
        user.roles = textsOfList(membership->get("roles"), "roles", false, false);
        user.assignedWarehouses =
            textsOfList(membership->get("assignedWarehouses"), "assignedWarehouses", reading.trimmed, true);
        user.branchId = text(membership->get("branchId"));
        // Must follow the assignment of user.registers, because registersEntry() reads the new
        // map; earlier it would give the previous branch's cash register.
        user.cajaId = profiletext::firstIdOf(user.registersEntry("cash"));
        // Another branch's default register or names would offer that branch's registers here.
        user.defaultWarehouseId.reset();
        user.defaultRegisterId.reset();
        user.warehouseNames.clear();
        user.registerNames.clear();
    }
    user.email = first({"email"}).value_or(base.email);
    user.name = (reading.nameFallbacks ? first({"firstname", "name"}) : first({"firstname"})).value_or(base.name);
    user.lastName =
        (reading.nameFallbacks ? first({"lastname", "lastName"}) : first({"lastname"})).value_or(base.lastName);
    // lastOrgUsed wins: {lastOrgUsed: "A", orgId: "B"} gives "A", and orgId counts when the former
    // is missing or empty.
    user.orgId = first({"lastOrgUsed", "orgId"}).value_or(base.orgId);
    if (auto employee = first({"employeeId"})) user.employeerId = employee;
    // A value that is not a boolean leaves the base's flag as it is.
    if (const cloud::Value& active = record.get("active"); active.isBool()) user.active = active.asBool();
    if (auto lastOrg = first({"lastOrgUsed"})) user.lastOrgUsed = lastOrg;
    return user;
}
