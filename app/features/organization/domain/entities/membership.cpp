/*
 * Reads and writes a membership document and tells whether the membership carries a given role.
 */
#include "features/organization/domain/entities/membership.h"

#include "common/entity_json.h"

#include <algorithm>

using namespace entityjson;

Membership Membership::fromJson(const cloud::Map& json) {
    Membership m;
    m.id = text(json, "id");
    m.employeeId = text(json, "employeeId");
    m.orgId = text(json, "orgId");
    m.branchId = text(json, "branchId");
    m.roles = textList(json, "roles");
    // The map is copied out of the document; without one the member keeps the empty map it was
    // made with.
    if (const cloud::Map* regs = optMap(json, "registers")) m.registers = *regs;
    m.assignedWarehouses = textList(json, "assignedWarehouses", true);
    m.defaultBranch = isTrue(json, "defaultBranch");
    return m;
}

cloud::Map Membership::toJson() const {
    return cloud::Map{
        {"id", id},
        {"employeeId", employeeId},
        {"orgId", orgId},
        {"branchId", branchId},
        {"roles", textList(roles)},
        {"registers", registers},
        {"assignedWarehouses", textList(assignedWarehouses)},
        {"defaultBranch", defaultBranch},
    };
}

// Compares whole role texts, case included: "admin" is not found in a list that holds "Admin".
bool Membership::hasRole(const std::string& role) const {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}
