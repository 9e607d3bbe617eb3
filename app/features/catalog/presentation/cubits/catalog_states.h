/*
 * One variant tells a waiting, loaded or failed catalogue apart; products travel inside the loaded
 * state.
 */
#pragma once

#include "features/catalog/domain/entities/product.h"

#include <variant>
#include <vector>

struct CatalogInitial {};
struct CatalogLoading {};
struct CatalogLoaded {
    std::vector<Product> products;
};
struct CatalogError {};

using CatalogState = std::variant<CatalogInitial, CatalogLoading, CatalogLoaded, CatalogError>;
