/*
 * Reads and writes a product's stock in a warehouse. All three quantities are read through one
 * helper that looks in the nested "state" map before the top level, while writing produces the
 * nested form only, so a flat document comes out nested.
 */
#include "features/catalog/domain/entities/warehouse_stock.h"

#include "common/entity_json.h"

using namespace entityjson;

// The place is chosen for each key separately: with state {blocked: 2} and a top-level
// unrestricted of 5, blocked is 2 and unrestricted is 5. A 0 inside "state" counts as found and
// hides the top-level value.
static std::optional<double> quantity(const cloud::Map& json, std::string_view key) {
    const cloud::Value& state = json.get("state");
    if (!state.isNull()) {
        if (auto v = optNumber(requiredMap(json, "state"), key)) return v;
    }
    return optNumber(json, key);
}

WarehouseStock WarehouseStock::fromJson(const cloud::Map& json) {
    WarehouseStock s;
    s.id = strictOptText(json, "id").value_or("");
    s.warehouseId = strictOptText(json, "warehouseId").value_or("");
    s.productId = strictOptText(json, "productId").value_or("");
    s.branchId = strictOptText(json, "branchId").value_or("");
    s.unrestricted = quantity(json, "unrestricted").value_or(0);
    s.blocked = quantity(json, "blocked");
    s.qualityInspection = quantity(json, "qualityInspection");
    const cloud::Value& t = json.get("updatedAt");
    s.updatedAt =
        t.isNull() ? corvane::DateTime::now() : corvane::parseIsoDateTimeOrThrow(requiredText(json, "updatedAt"));
    return s;
}

cloud::Map WarehouseStock::toJson() const {
    cloud::Map state;
    state.set("unrestricted", unrestricted);
    // An absent quantity leaves its key out instead of writing null; both read back as absent.
    if (blocked) state.set("blocked", *blocked);
    if (qualityInspection) state.set("qualityInspection", *qualityInspection);
    cloud::Map m;
    m.set("id", id);
    m.set("warehouseId", warehouseId);
    m.set("productId", productId);
    m.set("branchId", branchId);
    m.set("state", std::move(state));
    m.set("updatedAt", corvane::toIsoString(updatedAt));
    return m;
}
