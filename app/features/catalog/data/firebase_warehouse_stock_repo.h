/*
 * Declares the warehouse stock lookup. An empty result means that no stock could be read, whether
 * the document is missing or the read failed.
 */
#pragma once

#include "cloud/firestore.h"
#include "features/catalog/domain/repos/warehouse_stock_repo.h"

class FirebaseWarehouseStockRepo : public WarehouseStockRepo {
public:
    FirebaseWarehouseStockRepo();  // the default database
    explicit FirebaseWarehouseStockRepo(cloud::Firestore& db);

    cloud::CollectionReference warehouseStockCollection() const;
    QCoro::Task<std::optional<WarehouseStock>> fetchStockByWarehouseAndProduct(std::string productId,
                                                                               std::string warehouseId) override;

private:
    // Not owned: it must outlive its use here.
    cloud::Firestore* db_;
};
