#include "features/catalog/domain/repos/branch_inventory_repo.h"

#include "common/app_exception.h"

#include <stdexcept>

QCoro::Task<std::optional<BranchInventory>> BranchInventoryRepo::findBranchInventory(std::string branchId,
                                                                                     std::string productId) {
    std::optional<BranchInventory> row;
    std::string failure;
    try {
        row = co_await fetchBranchInventoryById(branchId, productId);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!row && failure.find("Branch inventory not found") == std::string::npos) throw std::runtime_error(failure);
    co_return row;
}

QCoro::Task<void> BranchInventoryRepo::updatePrice(std::string, double, corvane::DateTime) {
    throw AppException("updatePrice is not supported by this repository");
    co_return;
}
