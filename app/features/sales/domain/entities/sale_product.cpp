/*
 * Converts a sold line from and to its stored map, and builds one from a cart line. The id, name
 * and price stand beside the full product, so a line can be read without it.
 */
#include "features/sales/domain/entities/sale_product.h"

#include "common/entity_json.h"
#include "features/pos/domain/entities/cart_pos_item.h"

SaleProduct SaleProduct::fromJson(const cloud::Map& json) {
    SaleProduct s;
    s.id = entityjson::requiredText(json, "id");
    s.name = entityjson::requiredText(json, "name");
    s.price = entityjson::requiredNumber(json, "price");
    s.quantity = entityjson::integer(json, "quantity", 1);
    // Without a product map the line keeps an empty product, and toJson then writes the key with a
    // default value.
    if (const cloud::Map* p = entityjson::optMap(json, "product")) s.product = Product::fromJson(*p);
    return s;
}

cloud::Map SaleProduct::toJson() const {
    cloud::Map m;
    m.set("id", id);
    m.set("name", name);
    m.set("price", price);
    m.set("quantity", static_cast<long long>(quantity));
    m.set("product", product ? cloud::Value(product->toJson()) : cloud::Value());
    return m;
}

SaleProduct SaleProduct::fromCartPosItem(const CartPosItem& item) {
    SaleProduct s;
    s.id = item.product.id;
    s.name = item.product.name;
    s.price = item.product.price;
    s.quantity = item.quantity;
    s.product = item.product;
    return s;
}
