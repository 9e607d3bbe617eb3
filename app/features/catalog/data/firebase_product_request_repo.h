#pragma once
// Product requests in the collection "productRequests" of the document database.

#include "cloud/firestore.h"
#include "features/catalog/domain/repos/product_request_repo.h"

class FirebaseProductRequestRepo : public ProductRequestRepo {
public:
    FirebaseProductRequestRepo();  // the default database
    explicit FirebaseProductRequestRepo(cloud::Firestore& db);

    QCoro::Task<std::vector<ProductRequest>> fetchProductRequestsByBranchId(std::string branchId) override;
    QCoro::Task<ProductRequest> createProductRequest(ProductRequest request) override;
    QCoro::Task<void> updateProductRequest(std::string requestId, cloud::Map fields) override;

private:
    cloud::Firestore* db_;
};
