#include "features/organization/domain/entities/warehouse.h"

#include "features/organization/domain/entities/read_error.h"

namespace {

std::string text(const cloud::Map& json, const char* key) {
    const cloud::Value& v = json.get(key);
    if (v.isNull()) return {};
    if (!v.isString()) throw EntityReadError(std::string("Warehouse: \"") + key + "\" must be text");
    return v.asString();
}

}  // namespace

Warehouse Warehouse::fromJson(const cloud::Map& json) {
    Warehouse w;
    w.id = text(json, "id");
    w.branchId = text(json, "branchId");
    w.name = text(json, "name");
    w.displayName = text(json, "displayName");
    return w;
}

cloud::Map Warehouse::toJson() const {
    return cloud::Map{{"id", id}, {"branchId", branchId}, {"name", name}, {"displayName", displayName}};
}

std::string Warehouse::label() const {
    if (!displayName.empty()) return displayName;
    if (!name.empty()) return name;
    return id;
}
