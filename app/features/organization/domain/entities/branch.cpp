/*
 * Converts a branch document to a Branch and back. Reading puts a default in the place of a
 * missing plain field, while the optional fields stay absent. Writing puts out the full set of
 * keys, with the organisation id supplied by the caller.
 */
#include "features/organization/domain/entities/branch.h"

#include "common/entity_json.h"
#include "platform/clock.h"

using namespace entityjson;

Branch Branch::fromJson(const cloud::Map& json) {
    Branch b;
    b.id = strictOptText(json, "id").value_or("");
    b.orgId = strictOptText(json, "orgId").value_or("");
    b.name = strictOptText(json, "name").value_or("Sin nombre");
    b.description = strictOptText(json, "description").value_or("");
    b.imageUrl = strictOptText(json, "imageUrl").value_or("");
    b.location = strictOptText(json, "location");
    b.phoneNumber = strictOptText(json, "phoneNumber");
    b.email = strictOptText(json, "email");
    b.website = strictOptText(json, "website");
    b.latitude = optNumber(json, "latitude").value_or(0.0);
    // Older documents spell the key "longitud"; the English key wins when both are there.
    if (auto lon = optNumber(json, "longitude"))
        b.longitude = *lon;
    else
        b.longitude = optNumber(json, "longitud").value_or(0.0);

    // The fallback time is taken at each read, so a branch without a timestamp gets a new one
    // every time, and writing it back stores the time of that read.
    const cloud::Value& ts = json.get("timestamp");
    if (ts.isNull())
        b.timestamp = corvane::Clock::now();
    else if (ts.isTimestamp())
        b.timestamp = ts.asTimestamp().toDateTime();
    else
        wrongKind(ts, "timestamp", "Timestamp?");
    // An absent flag stays absent here; toggleBranchStatus counts it as closed when it compares.
    b.isOpen = strictOptFlag(json, "isOpen");
    return b;
}

// The object's own orgId is not written: the argument takes its place even when the two differ.
cloud::Map Branch::toJson(const std::string& organizationId) const {
    return cloud::Map{
        {"id", id},
        {"orgId", organizationId},
        {"name", name},
        {"description", description},
        {"imageUrl", imageUrl},
        {"location", location},
        {"phoneNumber", phoneNumber},
        {"email", email},
        {"website", website},
        {"latitude", latitude},
        {"longitude", longitude},
        {"timestamp", cloud::Timestamp::fromDateTime(timestamp)},
        {"isOpen", isOpen},
    };
}

Branch Branch::copyWith(bool open) const {
    Branch copy = *this;
    copy.isOpen = open;
    return copy;
}
