#pragma once
// How much of a product a warehouse holds. The document id is "<warehouseId>_<productId>"; the
// quantities sit in the map "state" (else at the top level).

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>

struct WarehouseStock {
    std::string id;
    std::string warehouseId;
    std::string productId;
    std::string branchId;
    double unrestricted = 0;  // free for sale
    std::optional<double> blocked;
    std::optional<double> qualityInspection;
    corvane::DateTime updatedAt;

    // "updatedAt" must be ISO text (missing: now); a cloud timestamp there fails the read.
    static WarehouseStock fromJson(const cloud::Map& json);
    cloud::Map toJson() const;

    bool operator==(const WarehouseStock&) const = default;
};
