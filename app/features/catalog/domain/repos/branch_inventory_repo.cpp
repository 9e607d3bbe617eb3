/*
 * Gives repositories two inherited defaults: a lookup that turns "not found" into an empty result,
 * and a price update that refuses until it is overridden.
 */
#include "features/catalog/domain/repos/branch_inventory_repo.h"

#include "common/app_exception.h"

QCoro::Task<std::optional<BranchInventory>> BranchInventoryRepo::findBranchInventory(std::string branchId,
                                                                                     std::string productId) {
    // Told by its type: any other failure is the store's, and goes up.
    try {
        // The await must stay inside the try, since the exception surfaces when the task is
        // awaited.
        co_return co_await fetchBranchInventoryById(std::move(branchId), std::move(productId));
    } catch (const BranchInventoryNotFound&) {}
    co_return std::nullopt;
}

QCoro::Task<void> BranchInventoryRepo::updatePrice(std::string, double, corvane::DateTime) {
    throw AppException("updatePrice is not supported by this repository");
    // Makes this a coroutine, so the exception reaches the caller through the awaited task.
    co_return;
}
