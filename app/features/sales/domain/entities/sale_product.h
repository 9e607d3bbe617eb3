#pragma once
// One sold line: the product's id, name and base price as recorded, the units, and the full product
// with its chosen options in its `toppings` (the options' prices travel only there).

#include "features/catalog/domain/entities/product.h"

#include <cstdint>
#include <optional>
#include <string>

struct CartPosItem;

struct SaleProduct {
    std::string id;
    std::string name;
    double price = 0;
    std::int64_t quantity = 1;
    std::optional<Product> product;

    // "id" and "name" must be texts and "price" a number; "quantity" an integer (missing or null: 1);
    // "product" null or a product map.
    static SaleProduct fromJson(const cloud::Map& json);
    cloud::Map toJson() const;
    // A line of the cart as a sold line: the product's base price (options are not added).
    static SaleProduct fromCartPosItem(const CartPosItem& item);

    bool operator==(const SaleProduct&) const = default;
};
