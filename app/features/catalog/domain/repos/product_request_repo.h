#pragma once
// The branches' product requests to the warehouse. Failures are AppException whose message names the
// operation ("Error fetching product requests: ..." and so on).

#include "features/catalog/domain/entities/product_request.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <string>
#include <vector>

class ProductRequestRepo {
public:
    virtual ~ProductRequestRepo() = default;
    // The branch's requests, newest first.
    virtual QCoro::Task<std::vector<ProductRequest>> fetchProductRequestsByBranchId(std::string branchId) = 0;
    // Stores the request as a new document named by its id; fails when that document already exists.
    virtual QCoro::Task<ProductRequest> createProductRequest(ProductRequest request) = 0;
    // Sets the given fields of the request's document; fails when it does not exist.
    virtual QCoro::Task<void> updateProductRequest(std::string requestId, cloud::Map fields) = 0;
};
