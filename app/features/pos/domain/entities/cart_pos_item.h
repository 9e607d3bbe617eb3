#pragma once
// One cart line: a product, the options chosen for it (an option chosen n times stands n times; each
// carries its own chosen nested options) and the number of units.

#include "features/catalog/domain/entities/product.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CartPosItem {
    Product product;
    std::vector<Product> toppings;
    std::int64_t quantity = 1;

    // The merge key: the product id alone without options; otherwise the id, "-" and the options'
    // option keys sorted and joined by "_". The order of choosing does not change it.
    std::string key() const;
    // The product's price plus the option total of the chosen options.
    double unitPrice() const;

    CartPosItem copyWith(std::optional<Product> newProduct = std::nullopt,
                         std::optional<std::int64_t> newQuantity = std::nullopt,
                         std::optional<std::vector<Product>> newToppings = std::nullopt) const;
    // "product", "toppings", "quantity".
    cloud::Map toJson() const;
};
