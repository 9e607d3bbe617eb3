#pragma once
// The products of the catalogue. Failures are AppException whose message names the operation.

#include "features/catalog/domain/entities/product.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

class CatalogRepo {
public:
    virtual ~CatalogRepo() = default;
    // The organisation's active products of the three kinds, in the order the database gives them.
    virtual QCoro::Task<std::vector<Product>> fetchProductsByOrgId(std::string orgId) = 0;
    // The product with that document id, else the first whose "id" field holds it; nothing when neither.
    virtual QCoro::Task<std::optional<Product>> fetchProductById(std::string productId) = 0;
};
