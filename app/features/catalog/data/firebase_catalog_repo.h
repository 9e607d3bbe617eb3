#pragma once
// CatalogRepo on the document database's collection "products".

#include "cloud/firestore.h"
#include "features/catalog/domain/repos/catalog_repo.h"

class FirebaseCatalogRepo : public CatalogRepo {
public:
    FirebaseCatalogRepo();  // the default database
    explicit FirebaseCatalogRepo(cloud::Firestore& db);

    QCoro::Task<std::vector<Product>> fetchProductsByOrgId(std::string orgId) override;
    QCoro::Task<std::optional<Product>> fetchProductById(std::string productId) override;

private:
    cloud::Firestore* db_;
};
