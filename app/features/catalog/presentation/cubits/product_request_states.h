/*
 * States of a branch's product requests. Creating and updating end in their own empty states,
 * which hold no list, so showing the requests afterwards takes another fetch.
 */
#pragma once

#include "features/catalog/domain/entities/product_request.h"

#include <string>
#include <variant>
#include <vector>

struct ProductRequestInitial {};
struct ProductRequestLoading {};
struct ProductRequestLoaded {
    std::vector<ProductRequest> requests;  // newest first
};
struct ProductRequestCreated {};
struct ProductRequestUpdated {};
struct ProductRequestError {
    std::string message;
};
using ProductRequestState = std::variant<ProductRequestInitial, ProductRequestLoading, ProductRequestLoaded,
                                         ProductRequestCreated, ProductRequestUpdated, ProductRequestError>;
