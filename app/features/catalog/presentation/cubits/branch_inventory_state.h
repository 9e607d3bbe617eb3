/*
 * Describes a branch's inventory list as one variant of four states; rows exist in the loaded
 * state alone, and the error carries no cause.
 */
#pragma once

#include "features/catalog/domain/entities/branch_inventory.h"

#include <variant>
#include <vector>

struct BranchInventoryInitial {};
struct BranchInventoryLoading {};
struct BranchInventoryLoaded {
    std::vector<BranchInventory> inventory;
};
struct BranchInventoryError {};

using BranchInventoryState =
    std::variant<BranchInventoryInitial, BranchInventoryLoading, BranchInventoryLoaded, BranchInventoryError>;
