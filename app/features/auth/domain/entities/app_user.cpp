#include "features/auth/domain/entities/app_user.h"

namespace {

bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

cloud::Value optionalText(const std::optional<std::string>& s) {
    return s ? cloud::Value(*s) : cloud::Value();
}

cloud::Value textList(const std::vector<std::string>& items) {
    cloud::List out;
    out.reserve(items.size());
    for (const auto& i : items) out.emplace_back(i);
    return cloud::Value(std::move(out));
}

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
    m.set("branchId", optionalText(branchId));
    m.set("cajaId", optionalText(cajaId));
    m.set("employeerId", optionalText(employeerId));
    m.set("active", active);
    m.set("lastOrgUsed", optionalText(lastOrgUsed));
    m.set("roles", textList(roles));
    m.set("registers", registers ? cloud::Value(*registers) : cloud::Value());
    m.set("assignedWarehouses", textList(assignedWarehouses));
    m.set("defaultWarehouseId", optionalText(defaultWarehouseId));
    m.set("defaultRegisterId", optionalText(defaultRegisterId));
    m.set("warehouseNames", nameMap(warehouseNames));
    m.set("registerNames", nameMap(registerNames));
    return m;
}

std::string AppUser::fullName() const {
    std::string out;
    if (!isBlank(name)) out = name;
    if (!isBlank(lastName)) {
        if (!out.empty()) out += ' ';
        out += lastName;
    }
    return out;
}

const cloud::Value& AppUser::registersEntry(std::string_view key) const {
    return registers ? registers->get(key) : cloud::Value::null();
}
