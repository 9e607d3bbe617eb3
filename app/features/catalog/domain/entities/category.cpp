/*
 * Converts a category between its stored map and the struct. Missing texts get defaults, so a
 * category without a name still has one to show.
 */
#include "features/catalog/domain/entities/category.h"

#include "common/entity_json.h"

using namespace entityjson;

Category Category::fromJson(const cloud::Map& json) {
    Category c;
    c.id = strictOptText(json, "id").value_or("");
    c.name = strictOptText(json, "name").value_or("Sin nombre");
    c.orgId = strictOptText(json, "orgId").value_or("");
    c.branchId = strictOptText(json, "branchId");
    c.active = flag(json, "active", true);
    const cloud::Value& ts = json.get("timestamp");
    // A missing timestamp stays absent; it is not replaced by the current time.
    if (ts.isString()) c.timestamp = corvane::parseIsoDateTimeOrThrow(ts.asString());
    c.description = strictOptText(json, "description");
    return c;
}

// Sets each key even when its optional field is empty, unlike BranchInventory::toJson.
cloud::Map Category::toJson() const {
    cloud::Map m;
    m.set("id", id);
    m.set("name", name);
    m.set("orgId", orgId);
    m.set("branchId", branchId);
    m.set("active", active);
    m.set("timestamp", timestamp ? cloud::Value(corvane::toIsoString(*timestamp)) : cloud::Value());
    m.set("description", description);
    return m;
}
