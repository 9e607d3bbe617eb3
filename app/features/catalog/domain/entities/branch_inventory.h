#pragma once
// One branch and one product: whether the branch offers it, at what price, with what stock. Rows the
// system creates have the id "<branchId>_<productId>".

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>

struct BranchInventory {
    std::string id;
    std::string branchId;
    std::string productId;
    std::optional<std::string> categoryId;
    bool active = true;
    std::optional<double> price;
    std::optional<double> stock;
    std::optional<double> minStock;
    corvane::DateTime updatedAt;

    // Texts must be texts and numbers numbers; "updatedAt" a cloud timestamp or ISO text (missing: now).
    static BranchInventory fromJson(const cloud::Map& json);
    // Absent optional fields are left out, so an update with the map keeps them as stored.
    cloud::Map toJson() const;
    BranchInventory copyWith(std::optional<bool> newActive = std::nullopt,
                             std::optional<double> newPrice = std::nullopt,
                             std::optional<corvane::DateTime> newUpdatedAt = std::nullopt) const;

    bool operator==(const BranchInventory&) const = default;
};
