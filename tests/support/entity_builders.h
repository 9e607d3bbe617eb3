#pragma once
// Entities as tests build them: the fields a test names, every other field at its default. One home for
// them, so that a test (or a benchmark) sets what it is about and a change of an entity is mended once.
//
//   using namespace testsupport::build;
//   Product fries = product("p2", "Papas", 45, {product("t1", "Queso extra", 15)});
//   SaleOrder o = saleOrder("ord-1", "new", {saleLine("p2", "Papas", 45, 2, fries)});
//   o.total = 90;  // then whatever the test is about

#include "features/catalog/domain/entities/product.h"
#include "features/orders/domain/entities/sale_order.h"
#include "features/sales/domain/entities/sale_product.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport::build {

// A product with its options (`toppings`); `type` stays empty unless given ("Producto", "Paquete", ...).
inline Product product(std::string id, std::string name = {}, double price = 0, std::vector<Product> toppings = {},
                       std::string type = {}) {
    Product p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.price = price;
    p.type = std::move(type);
    p.toppings = std::move(toppings);
    return p;
}

// A sold line; `product` is the catalogue product it was sold from, when the line has one.
inline SaleProduct saleLine(std::string id, std::string name, double price, std::int64_t quantity,
                            std::optional<Product> product = std::nullopt) {
    SaleProduct l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.price = price;
    l.quantity = quantity;
    l.product = std::move(product);
    return l;
}

// An order with its status and lines; totals, times and the rest are the test's to set.
inline SaleOrder saleOrder(std::string id, std::string status, std::vector<SaleProduct> lines = {}) {
    SaleOrder o;
    o.id = std::move(id);
    o.status = std::move(status);
    o.products = std::move(lines);
    return o;
}

}  // namespace testsupport::build
