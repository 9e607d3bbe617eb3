#pragma once
// The branch inventory rows. Failures are AppException whose message names the operation.

#include "features/catalog/domain/entities/branch_inventory.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

class BranchInventoryRepo {
public:
    virtual ~BranchInventoryRepo() = default;
    virtual QCoro::Task<std::vector<BranchInventory>> fetchBranchInventory(std::string branchId) = 0;
    // The first row of the branch and product; fails when there is none.
    virtual QCoro::Task<BranchInventory> fetchBranchInventoryById(std::string branchId, std::string productId) = 0;
    // Creates the row's document (id = the row's id) or merges the row into it.
    virtual QCoro::Task<void> addBranchInventory(BranchInventory row) = 0;
    // Sets the row's keys on its existing document; fails when it does not exist.
    virtual QCoro::Task<void> updateBranchInventory(BranchInventory row) = 0;
    // Sets only "active" on the document "<branchId>_<productId>". The database's failure is raised
    // unchanged (a missing document among them).
    virtual QCoro::Task<void> updateAvailability(std::string branchId, std::string productId, bool active) = 0;
};
