/*
 * Converts a branch inventory row between its stored map and the struct, and makes changed copies.
 * Reading fills in defaults for missing fields, and writing skips absent optional ones, so a row
 * read and written back does not gain a price or stock it never had.
 */
#include "features/catalog/domain/entities/branch_inventory.h"

#include "common/entity_json.h"

using namespace entityjson;

BranchInventory BranchInventory::fromJson(const cloud::Map& json) {
    BranchInventory r;
    r.id = strictOptText(json, "id").value_or("");
    r.branchId = strictOptText(json, "branchId").value_or("");
    r.productId = strictOptText(json, "productId").value_or("");
    r.categoryId = strictOptText(json, "categoryId");
    r.active = flag(json, "active", true);
    r.price = optNumber(json, "price");
    r.stock = optNumber(json, "stock");
    r.minStock = optNumber(json, "minStock");
    // Only a missing or null value becomes the current time, so two reads of such a row can
    // compare unequal.
    r.updatedAt = json.get("updatedAt").isNull() ? corvane::DateTime::now() : requiredDateTime(json, "updatedAt");
    return r;
}

cloud::Map BranchInventory::toJson() const {
    cloud::Map m;
    m.set("id", id);
    m.set("branchId", branchId);
    m.set("productId", productId);
    if (categoryId) m.set("categoryId", *categoryId);
    m.set("active", active);
    if (price) m.set("price", *price);
    if (stock) m.set("stock", *stock);
    if (minStock) m.set("minStock", *minStock);
    m.set("updatedAt", updatedAt.toTimestamp());
    return m;
}

// An argument left out means "keep", so this cannot clear a price.
BranchInventory BranchInventory::copyWith(std::optional<bool> newActive, std::optional<double> newPrice,
                                          std::optional<corvane::DateTime> newUpdatedAt) const {
    BranchInventory r = *this;
    if (newActive) r.active = *newActive;
    if (newPrice) r.price = newPrice;
    if (newUpdatedAt) r.updatedAt = *newUpdatedAt;
    return r;
}
