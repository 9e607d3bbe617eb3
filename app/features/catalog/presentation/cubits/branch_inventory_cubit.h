#pragma once
// The branch's inventory rows: which products the branch offers, and the availability switch.
//
//   inventory.fetchBranchInventory(branchId);
//   for (const auto& row : inventory.activeInventory()) ...
//   co_await inventory.toggleProductAvailability(productId, shownAvailable);   // raises on a failed write

#include "features/catalog/domain/repos/branch_inventory_repo.h"
#include "features/catalog/presentation/cubits/branch_inventory_state.h"
#include "viewkit/cubit.h"

class BranchInventoryCubit : public viewkit::Cubit<BranchInventoryState> {
public:
    // The repository is shared (product requests use it too) and outlives the state holder.
    explicit BranchInventoryCubit(BranchInventoryRepo& repo, QObject* parent = nullptr);

    // Never fails to the caller.
    QCoro::Task<void> fetchBranchInventory(std::string branchId);
    // The loaded rows whose `active` is true; empty in any other state.
    std::vector<BranchInventory> activeInventory() const;
    // Writes the opposite of `shownAvailable` and emits the list with that row switched. Nothing happens
    // outside BranchInventoryLoaded or when the product has no row.
    QCoro::Task<void> toggleProductAvailability(std::string productId, bool shownAvailable);

private:
    BranchInventoryRepo& repo_;
};
