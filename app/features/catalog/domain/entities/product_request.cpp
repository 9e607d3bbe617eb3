/*
 * Turns a warehouse request and its line items into stored maps and back, and makes the delivered
 * copy of a request. Reading starts at the request, which hands each map under "items" to the item
 * reader; writing runs the other way and gathers the item maps before the request's own keys.
 * Statuses pass through one table of names in both directions. Optional fields are written as
 * explicit nulls, which read back as absent.
 */
#include "features/catalog/domain/entities/product_request.h"

#include "common/entity_json.h"

using namespace entityjson;

namespace {

// The position is the enum's numeric value, so the order must match RequestStatus, with
// "delivered" (3) before "shipped" (4). A new status needs an entry here and a higher bound in the
// loop of requestStatusFrom.
constexpr const char* kStatusNames[] = {"pending", "approved", "rejected", "delivered", "shipped"};

// Only an absent optional becomes null; a present but empty text is still written as text, and a
// present 0 as a number.
cloud::Value optTextValue(const std::optional<std::string>& s) { return s ? cloud::Value(*s) : cloud::Value(); }
cloud::Value optNumberValue(const std::optional<double>& d) { return d ? cloud::Value(*d) : cloud::Value(); }
cloud::Value optTimeValue(const std::optional<corvane::DateTime>& t) {
    return t ? cloud::Value(corvane::toIsoString(*t)) : cloud::Value();
}

// Missing or null: absent; a cloud timestamp: its instant; text: parsed (failing when it does not parse);
// any other kind fails.
std::optional<corvane::DateTime> optTimestamp(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (v.isTimestamp()) return corvane::DateTime::fromTimestamp(v.asTimestamp());
    return corvane::parseIsoDateTimeOrThrow(v.asString());
}

}  // namespace

std::string requestStatusName(RequestStatus s) { return kStatusNames[static_cast<int>(s)]; }

// An unusable status does not fail the read: a number, or "Approved" with a capital, gives
// pending. Writing such a request back then stores "pending" in place of the original value.
RequestStatus requestStatusFrom(const cloud::Value& stored) {
    if (!stored.isString()) return RequestStatus::pending;
    for (int i = 0; i < 5; ++i)
        if (stored.asString() == kStatusNames[i]) return static_cast<RequestStatus>(i);
    return RequestStatus::pending;
}

ProductRequestItem ProductRequestItem::fromJson(const cloud::Map& json) {
    ProductRequestItem item;
    item.productId = text(json, "productId");
    item.productName = text(json, "productName");
    item.productImage = text(json, "productImage");
    // A stored 0 counts as present: requestedQuantity 0 with quantity 4 gives 0, while a null
    // requestedQuantity gives 4. Writing uses "requestedQuantity" alone.
    item.requestedQuantity = !json.get("requestedQuantity").isNull() ? requiredNumber(json, "requestedQuantity")
                                                                     : number(json, "quantity", 0);
    item.approvedQuantity = optNumber(json, "approvedQuantity");
    item.shippedQuantity = optNumber(json, "shippedQuantity");
    item.unitPrice = number(json, "unitPrice", 0);
    item.unit = json.get("unit").isNull() ? "Unidad" : text(json, "unit");
    item.notes = optText(json, "notes");
    item.currentStock = number(json, "currentStock", 0);
    item.requestedStock = number(json, "requestedStock", 0);
    return item;
}

cloud::Map ProductRequestItem::toJson() const {
    cloud::Map m;
    m.set("productId", productId);
    m.set("productName", productName);
    m.set("productImage", productImage);
    m.set("requestedQuantity", requestedQuantity);
    m.set("approvedQuantity", optNumberValue(approvedQuantity));
    m.set("shippedQuantity", optNumberValue(shippedQuantity));
    m.set("unitPrice", unitPrice);
    m.set("unit", unit);
    m.set("notes", optTextValue(notes));
    m.set("currentStock", currentStock);
    m.set("requestedStock", requestedStock);
    return m;
}

ProductRequest ProductRequest::fromJson(const cloud::Map& json) {
    ProductRequest r;
    r.id = text(json, "id");
    r.orgId = text(json, "orgId");
    r.branchId = text(json, "branchId");
    r.branchName = json.get("branchName").isNull() ? "Sucursal" : text(json, "branchName");
    r.requestedByUserId = text(json, "requestedByUserId");
    r.requestedByName = json.get("requestedByName").isNull() ? "Usuario" : text(json, "requestedByName");
    // A missing list becomes an empty one, so it is written back as an empty list, not as null. An
    // item that fails to read throws out of here and fails the whole request.
    r.items = optList<ProductRequestItem>(json, "items", [](const cloud::Map& m) {
                  return ProductRequestItem::fromJson(m);
              }).value_or(std::vector<ProductRequestItem>{});
    r.status = requestStatusFrom(json.get("status"));
    r.rejectionReason = optText(json, "rejectionReason");
    r.approvedByUserId = optText(json, "approvedByUserId");
    r.approvedByName = optText(json, "approvedByName");
    r.shippedByUserId = optText(json, "shippedByUserId");
    r.shippedByName = optText(json, "shippedByName");
    r.timestamp = timestampOrNow(json, "timestamp");
    // These three times stay empty when missing instead of taking a default, so a request that was
    // not shipped does not look shipped.
    r.approvedAt = optTimestamp(json, "approvedAt");
    r.shippedAt = optTimestamp(json, "shippedAt");
    r.deliveredAt = optTimestamp(json, "deliveredAt");
    r.notes = optText(json, "notes");
    // Taken as stored and not summed from the items, so code that changes quantities or prices
    // must set it as well.
    r.totalAmount = number(json, "totalAmount", 0);
    return r;
}

cloud::Map ProductRequest::toJson() const {
    cloud::List list;
    for (const auto& item : items) list.push_back(item.toJson());
    cloud::Map m;
    m.set("id", id);
    m.set("orgId", orgId);
    m.set("branchId", branchId);
    m.set("branchName", branchName);
    m.set("requestedByUserId", requestedByUserId);
    m.set("requestedByName", requestedByName);
    m.set("items", std::move(list));
    m.set("status", requestStatusName(status));
    m.set("rejectionReason", optTextValue(rejectionReason));
    m.set("approvedByUserId", optTextValue(approvedByUserId));
    m.set("approvedByName", optTextValue(approvedByName));
    m.set("shippedByUserId", optTextValue(shippedByUserId));
    m.set("shippedByName", optTextValue(shippedByName));
    // Times go out as text even when they were read from a cloud timestamp; optTimestamp accepts
    // both forms, so the step times survive the round trip.
    m.set("timestamp", corvane::toIsoString(timestamp));
    m.set("approvedAt", optTimeValue(approvedAt));
    m.set("shippedAt", optTimeValue(shippedAt));
    m.set("deliveredAt", optTimeValue(deliveredAt));
    m.set("notes", optTextValue(notes));
    m.set("totalAmount", totalAmount);
    return m;
}

// Changes two fields of a full copy and leaves this request as it was. The current status is not
// checked, so a pending request becomes delivered just as a shipped one does.
ProductRequest ProductRequest::copyWith(corvane::DateTime delivered) const {
    ProductRequest copy = *this;
    copy.status = RequestStatus::delivered;
    copy.deliveredAt = delivered;
    return copy;
}
