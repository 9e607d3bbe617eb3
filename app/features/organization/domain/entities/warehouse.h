#pragma once
// A warehouse: one document of "warehouses", under its id. The terminal shows it by its display name.

#include "cloud/value.h"

#include <string>

struct Warehouse {
    std::string id;
    std::string branchId;
    std::string name;
    std::string displayName;

    // Text fields: missing or null give the empty text, another kind throws EntityReadError.
    static Warehouse fromJson(const cloud::Map& json);
    cloud::Map toJson() const;
    // The display name, else the name, else the id.
    std::string label() const;
};
