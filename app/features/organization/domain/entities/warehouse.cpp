/*
 * Maps a warehouse document to four text fields and back, and picks the text to show for it.
 */
#include "features/organization/domain/entities/warehouse.h"

#include "common/entity_json.h"

using entityjson::strictOptText;

Warehouse Warehouse::fromJson(const cloud::Map& json) {
    Warehouse w;
    w.id = strictOptText(json, "id").value_or("");
    w.branchId = strictOptText(json, "branchId").value_or("");
    w.name = strictOptText(json, "name").value_or("");
    w.displayName = strictOptText(json, "displayName").value_or("");
    return w;
}

cloud::Map Warehouse::toJson() const {
    return cloud::Map{{"id", id}, {"branchId", branchId}, {"name", name}, {"displayName", displayName}};
}

// Emptiness alone decides: name "Norte" without a displayName gives "Norte", but a displayName of
// one space would still win.
std::string Warehouse::label() const {
    if (!displayName.empty()) return displayName;
    if (!name.empty()) return name;
    return id;
}
