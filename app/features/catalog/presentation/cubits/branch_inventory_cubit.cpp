/*
 * Publishes a branch's inventory as loading, then loaded or error, and switches the availability
 * of single products. A switch is written to the repository first and shown afterwards. Both
 * coroutines stop after their await if the cubit was destroyed meanwhile.
 */
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"

#include <QPointer>

BranchInventoryCubit::BranchInventoryCubit(BranchInventoryRepo& repo, QObject* parent)
    : viewkit::Cubit<BranchInventoryState>(BranchInventoryInitial{}, parent), repo_(repo) {}

QCoro::Task<void> BranchInventoryCubit::fetchBranchInventory(std::string branchId) {
    QPointer<BranchInventoryCubit> self(this);
    publish(BranchInventoryLoading{});
    std::vector<BranchInventory> rows;
    // The outcome is kept in locals so that the check of `self` comes before either publish.
    bool failed = false;
    try {
        rows = co_await repo_.fetchBranchInventory(branchId);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) co_return;
    if (failed)
        publish(BranchInventoryError{});
    else
        publish(BranchInventoryLoaded{std::move(rows)});
}

// Gives an empty list in any state but loaded, so a caller cannot tell "still loading" from
// "nothing active".
std::vector<BranchInventory> BranchInventoryCubit::activeInventory() const {
    std::vector<BranchInventory> out;
    if (const auto* loaded = as<BranchInventoryLoaded>())
        for (const auto& row : loaded->inventory)
            if (row.active) out.push_back(row);
    return out;
}

QCoro::Task<void> BranchInventoryCubit::toggleProductAvailability(std::string productId, bool shownAvailable) {
    const auto* loaded = as<BranchInventoryLoaded>();
    if (!loaded) co_return;
    const auto& rows = loaded->inventory;
    auto row =
        std::find_if(rows.begin(), rows.end(), [&](const BranchInventory& r) { return r.productId == productId; });
    if (row == rows.end()) co_return;
    // The opposite of what the caller shows, not of row.active: shown as available always writes
    // false.
    const bool available = !shownAvailable;
    // Copied before the await, because `rows` and `row` point into a state that another publish
    // may replace.
    const std::string branchId = row->branchId;
    // The list as it was when the switch started; the state may change while the write runs.
    std::vector<BranchInventory> next = rows;
    const auto index = static_cast<std::size_t>(row - rows.begin());

    QPointer<BranchInventoryCubit> self(this);
    // A failed write goes up to the caller, and the published list stays as it was.
    co_await repo_.updateAvailability(branchId, productId, available);
    if (!self) co_return;
    next[index] = next[index].copyWith(available);
    publish(BranchInventoryLoaded{std::move(next)});
}
