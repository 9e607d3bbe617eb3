#include "features/sales/domain/entities/sale_product.h"

#include "features/catalog/domain/entities/read_rules.h"
#include "features/pos/domain/entities/cart_pos_item.h"

SaleProduct SaleProduct::fromJson(const cloud::Map& json) {
    SaleProduct s;
    s.id = readrules::requiredText(json, "id");
    s.name = readrules::requiredText(json, "name");
    s.price = readrules::requiredNumber(json, "price");
    s.quantity = readrules::integer(json, "quantity", 1);
    const cloud::Value& p = json.get("product");
    if (!p.isNull()) s.product = Product::fromJson(readrules::requiredMap(json, "product"));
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
