#pragma once
// A category groups an organisation's products; it may be limited to one branch.

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>

struct Category {
    std::string id;
    std::string name = "Sin nombre";
    std::string orgId;
    std::optional<std::string> branchId;  // the one branch it is limited to
    bool active = true;
    std::optional<corvane::DateTime> timestamp;
    std::optional<std::string> description;

    // Texts must be texts; a timestamp that is not text reads as absent, text that does not parse fails.
    static Category fromJson(const cloud::Map& json);
    // "id", "name", "orgId", "branchId", "active", "timestamp" (ISO text or null), "description".
    cloud::Map toJson() const;

    bool operator==(const Category&) const = default;
};
