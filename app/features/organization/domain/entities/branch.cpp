#include "features/organization/domain/entities/branch.h"

#include "features/organization/domain/entities/read_error.h"
#include "platform/clock.h"

namespace {

[[noreturn]] void fail(const char* key, const char* expected) {
    throw EntityReadError(std::string("Branch: \"") + key + "\" must be " + expected);
}

std::optional<std::string> optText(const cloud::Map& json, const char* key) {
    const cloud::Value& v = json.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isString()) fail(key, "text");
    return v.asString();
}

std::string text(const cloud::Map& json, const char* key, const char* fallback = "") {
    return optText(json, key).value_or(fallback);
}

std::optional<double> optNumber(const cloud::Map& json, const char* key) {
    const cloud::Value& v = json.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isNumber()) fail(key, "a number");
    return v.toDouble();
}

cloud::Value orNull(const std::optional<std::string>& s) { return s ? cloud::Value(*s) : cloud::Value(); }

}  // namespace

Branch Branch::fromJson(const cloud::Map& json) {
    Branch b;
    b.id = text(json, "id");
    b.orgId = text(json, "orgId");
    b.name = text(json, "name", "Sin nombre");
    b.description = text(json, "description");
    b.imageUrl = text(json, "imageUrl");
    b.location = optText(json, "location");
    b.phoneNumber = optText(json, "phoneNumber");
    b.email = optText(json, "email");
    b.website = optText(json, "website");
    b.latitude = optNumber(json, "latitude").value_or(0.0);
    // Older documents spell the key "longitud"; the English key wins when both are there.
    if (auto lon = optNumber(json, "longitude"))
        b.longitude = *lon;
    else
        b.longitude = optNumber(json, "longitud").value_or(0.0);

    const cloud::Value& ts = json.get("timestamp");
    if (ts.isNull())
        b.timestamp = corvane::Clock::now();
    else if (ts.isTimestamp())
        b.timestamp = ts.asTimestamp().toDateTime();
    else
        fail("timestamp", "a timestamp");

    const cloud::Value& open = json.get("isOpen");
    if (open.isBool())
        b.isOpen = open.asBool();
    else if (!open.isNull())
        fail("isOpen", "a flag");
    return b;
}

cloud::Map Branch::toJson(const std::string& organizationId) const {
    return cloud::Map{
        {"id", id},
        {"orgId", organizationId},
        {"name", name},
        {"description", description},
        {"imageUrl", imageUrl},
        {"location", orNull(location)},
        {"phoneNumber", orNull(phoneNumber)},
        {"email", orNull(email)},
        {"website", orNull(website)},
        {"latitude", latitude},
        {"longitude", longitude},
        {"timestamp", cloud::Timestamp::fromDateTime(timestamp)},
        {"isOpen", isOpen ? cloud::Value(*isOpen) : cloud::Value()},
    };
}

Branch Branch::copyWith(bool open) const {
    Branch copy = *this;
    copy.isOpen = open;
    return copy;
}
