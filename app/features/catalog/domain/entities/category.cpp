#include "features/catalog/domain/entities/category.h"

#include "features/catalog/domain/entities/read_rules.h"

using namespace readrules;

Category Category::fromJson(const cloud::Map& json) {
    Category c;
    c.id = strictOptText(json, "id").value_or("");
    c.name = strictOptText(json, "name").value_or("Sin nombre");
    c.orgId = strictOptText(json, "orgId").value_or("");
    c.branchId = strictOptText(json, "branchId");
    c.active = flag(json, "active", true);
    const cloud::Value& ts = json.get("timestamp");
    if (ts.isString()) c.timestamp = corvane::parseIsoDateTimeOrThrow(ts.asString());
    c.description = strictOptText(json, "description");
    return c;
}

cloud::Map Category::toJson() const {
    cloud::Map m;
    m.set("id", id);
    m.set("name", name);
    m.set("orgId", orgId);
    m.set("branchId", branchId ? cloud::Value(*branchId) : cloud::Value());
    m.set("active", active);
    m.set("timestamp", timestamp ? cloud::Value(corvane::toIsoString(*timestamp)) : cloud::Value());
    m.set("description", description ? cloud::Value(*description) : cloud::Value());
    return m;
}
