/*
 * Writes a user out as a document map and answers small questions about it, such as the display
 * name and the registers of one kind.
 */
#include "features/auth/domain/entities/app_user.h"

#include "common/entity_json.h"

namespace {

// An empty text counts as blank too, since the search finds no character and gives npos.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

cloud::Value nameMap(const std::map<std::string, std::string>& names) {
    cloud::Map out;
    for (const auto& [id, name] : names) out.set(id, name);
    return cloud::Value(std::move(out));
}

}  // namespace

cloud::Map AppUser::toJson() const {
    cloud::Map m;
    m.set("uid", uid);
    m.set("email", email);
    m.set("name", name);
    m.set("lastName", lastName);
    m.set("orgId", orgId);
    m.set("branchId", branchId);
    m.set("cajaId", cajaId);
    m.set("employeerId", employeerId);
    m.set("active", active);
    m.set("lastOrgUsed", lastOrgUsed);
    m.set("roles", entityjson::textList(roles));
    m.set("registers", registers);
    m.set("assignedWarehouses", entityjson::textList(assignedWarehouses));
    m.set("defaultWarehouseId", defaultWarehouseId);
    m.set("defaultRegisterId", defaultRegisterId);
    m.set("warehouseNames", nameMap(warehouseNames));
    m.set("registerNames", nameMap(registerNames));
    return m;
}

std::string AppUser::fullName() const {
    std::string out;
    if (!isBlank(name)) out = name;
    if (!isBlank(lastName)) {
        // The space needs both parts: with a blank name, "Ruiz" stays "Ruiz" without a leading
        // space.
        if (!out.empty()) out += ' ';
        out += lastName;
    }
    return out;
}

// The result can refer into this user's own map, so it must not outlive the user or a change of
// registers.
const cloud::Value& AppUser::registersEntry(std::string_view key) const {
    return registers ? registers->get(key) : cloud::Value::null();
}
