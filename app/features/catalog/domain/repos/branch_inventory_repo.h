#pragma once
// The branch inventory rows. Failures are AppException whose message names the operation.

#include "common/app_exception.h"
#include "features/catalog/domain/entities/branch_inventory.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

// A row that is stored but cannot be used as it stands: it does not read as a row, or its "id" is not the id
// of its own document (missing, or naming another one). Unlike a failed read or write of the store, a
// product delivery gets past it by adding the row under its standard id.
class UnusableBranchInventoryRow : public AppException {
public:
    using AppException::AppException;
};

// The store holds no row of the branch and product: the answer of fetchBranchInventoryById, not a failure
// of the store.
class BranchInventoryNotFound : public AppException {
public:
    using AppException::AppException;
};

class BranchInventoryRepo {
public:
    virtual ~BranchInventoryRepo() = default;
    virtual QCoro::Task<std::vector<BranchInventory>> fetchBranchInventory(std::string branchId) = 0;
    // The first row of the branch and product; fails when there is none (BranchInventoryNotFound).
    virtual QCoro::Task<BranchInventory> fetchBranchInventoryById(std::string branchId, std::string productId) = 0;
    // Creates the row's document (id = the row's id) or merges the row into it.
    virtual QCoro::Task<void> addBranchInventory(BranchInventory row) = 0;
    // Sets the row's keys on its existing document; fails when it does not exist.
    virtual QCoro::Task<void> updateBranchInventory(BranchInventory row) = 0;
    // Sets only "active" on the document "<branchId>_<productId>". The database's failure is raised
    // unchanged (a missing document among them).
    virtual QCoro::Task<void> updateAvailability(std::string branchId, std::string productId, bool active) = 0;
    // The first row of the branch and product, none when there is none; a failed read fails. The default
    // asks fetchBranchInventoryById and takes its BranchInventoryNotFound for none; a store's repository raises
    // UnusableBranchInventoryRow for a row it found but cannot use.
    virtual QCoro::Task<std::optional<BranchInventory>> findBranchInventory(std::string branchId,
                                                                            std::string productId);
    // Sets only "price" and "updatedAt" (a cloud timestamp) of the row's document; fails when it does not
    // exist (a store's repository raises UnusableBranchInventoryRow then, and for an id that names no
    // document). Other fields (availability, category, stock) stay as stored.
    virtual QCoro::Task<void> updatePrice(std::string rowId, double price, corvane::DateTime updatedAt);
};
