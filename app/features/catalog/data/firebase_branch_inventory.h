/*
 * Declares the branch inventory repository on the document database. Its methods are coroutines
 * that take their arguments by value, so each call keeps its own copies while it waits.
 */
#pragma once

#include "cloud/firestore.h"
#include "features/catalog/domain/repos/branch_inventory_repo.h"

class FirebaseBranchInventoryRepo : public BranchInventoryRepo {
public:
    FirebaseBranchInventoryRepo();  // the default database
    explicit FirebaseBranchInventoryRepo(cloud::Firestore& db);

    QCoro::Task<std::vector<BranchInventory>> fetchBranchInventory(std::string branchId) override;
    QCoro::Task<BranchInventory> fetchBranchInventoryById(std::string branchId, std::string productId) override;
    QCoro::Task<void> addBranchInventory(BranchInventory row) override;
    QCoro::Task<void> updateBranchInventory(BranchInventory row) override;
    QCoro::Task<void> updateAvailability(std::string branchId, std::string productId, bool active) override;
    QCoro::Task<std::optional<BranchInventory>> findBranchInventory(std::string branchId,
                                                                    std::string productId) override;
    // Changes the price and the time of one row, addressed by document id; get that id from
    // findBranchInventory, which rejects rows whose stored id differs.
    QCoro::Task<void> updatePrice(std::string rowId, double price, corvane::DateTime updatedAt) override;

private:
    cloud::CollectionReference collection() const;
    // Not owned: a database passed in must outlive its use here.
    cloud::Firestore* db_;
};
