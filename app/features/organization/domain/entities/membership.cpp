#include "features/organization/domain/entities/membership.h"

#include "features/organization/domain/entities/read_error.h"

#include <algorithm>

namespace {

std::string textOf(const cloud::Value& v) { return v.isNull() ? std::string() : v.toDisplayString(); }

std::vector<std::string> textList(const cloud::Map& json, const char* key, bool dropEmpty) {
    const cloud::Value& v = json.get(key);
    std::vector<std::string> out;
    if (v.isNull()) return out;
    if (!v.isList()) throw EntityReadError(std::string("Membership: \"") + key + "\" must be a list");
    for (const auto& e : v.asList()) {
        if (e.isNull()) continue;
        std::string s = textOf(e);
        if (dropEmpty && s.empty()) continue;
        out.push_back(std::move(s));
    }
    return out;
}

cloud::List toList(const std::vector<std::string>& v) { return cloud::List(v.begin(), v.end()); }

}  // namespace

Membership Membership::fromJson(const cloud::Map& json) {
    Membership m;
    m.id = textOf(json.get("id"));
    m.employeeId = textOf(json.get("employeeId"));
    m.orgId = textOf(json.get("orgId"));
    m.branchId = textOf(json.get("branchId"));
    m.roles = textList(json, "roles", false);
    const cloud::Value& regs = json.get("registers");
    if (regs.isMap())
        m.registers = regs.asMap();
    else if (!regs.isNull())
        throw EntityReadError("Membership: \"registers\" must be a map");
    m.assignedWarehouses = textList(json, "assignedWarehouses", true);
    m.defaultBranch = json.get("defaultBranch").boolOr(false);
    return m;
}

cloud::Map Membership::toJson() const {
    return cloud::Map{
        {"id", id},
        {"employeeId", employeeId},
        {"orgId", orgId},
        {"branchId", branchId},
        {"roles", toList(roles)},
        {"registers", registers},
        {"assignedWarehouses", toList(assignedWarehouses)},
        {"defaultBranch", defaultBranch},
    };
}

bool Membership::hasRole(const std::string& role) const {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}
