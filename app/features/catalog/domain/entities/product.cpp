/*
 * Converts products, with their package items, supplies and toppings, to and from stored maps, and
 * derives a selection key and an options total from the toppings. The types contain each other, so
 * reading, writing, keys and totals all work recursively down the tree.
 */
#include "features/catalog/domain/entities/product.h"

#include "common/entity_json.h"
#include "platform/log.h"

#include <algorithm>

using namespace entityjson;

// Kept apart from Product::fromJson so that one try block there covers each field and nested list.
static Product readProduct(const cloud::Map& json) {
    Product p;
    p.id = text(json, "id");
    p.orgId = text(json, "orgId");
    p.type = text(json, "type");
    p.name = text(json, "name");
    p.description = text(json, "description");
    p.categoria = text(json, "categoria");
    p.costo = number(json, "costo", 0);
    // The stored key is "precio" although the member is price; toJson must use the same key.
    p.price = number(json, "precio", 0);
    p.stock = optNumber(json, "stock");
    p.inventarioMinimo = number(json, "inventarioMinimo", 0);
    p.unidad = text(json, "unidad");
    p.imageUrl = text(json, "imageUrl");
    p.packageProducts = optList<PackageItem>(json, "packageProducts", PackageItem::fromJson);
    p.supplies = optList<Supply>(json, "supplies", Supply::fromJson);
    // Absent toppings become an empty list, while packageProducts and supplies keep "absent" apart
    // from "empty".
    p.toppings = optList<Product>(json, "toppings", Product::fromJson).value_or(std::vector<Product>{});
    p.sku = optText(json, "sku");
    p.active = flag(json, "active", true);
    p.isCoockable = optFlag(json, "isCoockable");
    p.timestamp = timestampOrNow(json, "timestamp");
    return p;
}

Product Product::fromJson(const cloud::Map& json) {
    try {
        return readProduct(json);
    } catch (const std::exception& e) {
        corvane::log::console("❌ Error parsing product: " + json.get("id").toDisplayString() + " - " + errorText(e));
        corvane::log::console(cloud::Value(json).toDisplayString());
        // Rethrows the same exception with its type. An error in a nested product is logged again
        // by each enclosing Product::fromJson it passes through, innermost first.
        throw;
    }
}

cloud::Map Product::toJson() const {
    cloud::Map m;
    m.set("id", id);
    m.set("orgId", orgId);
    m.set("type", type);
    m.set("name", name);
    m.set("description", description);
    m.set("categoria", categoria);
    m.set("costo", costo);
    m.set("precio", price);
    m.set("stock", stock);
    m.set("sku", sku);
    m.set("active", active);
    m.set("isCoockable", isCoockable);
    m.set("unidad", unidad);
    m.set("packageProducts", mapList(packageProducts));
    m.set("supplies", mapList(supplies));
    m.set("toppings", mapList(toppings));
    m.set("imageUrl", imageUrl);
    m.set("timestamp", corvane::toIsoString(timestamp));
    return m;
}

// Replaces the whole topping list; nothing is merged with the old one.
Product Product::copyWith(std::vector<Product> newToppings) const {
    Product p = *this;
    p.toppings = std::move(newToppings);
    return p;
}

// Equal for the same product with the same toppings in whatever order they were picked. Product
// "A" with toppings "C" and "B" gives "A(B+C)", a repeated topping stays as "A(B+B)", and a
// topping with its own toppings nests as "A(B(D)+C)". Without toppings the key is the plain id.
std::string Product::selectionKey() const {
    if (toppings.empty()) return id;
    std::vector<std::string> keys;
    keys.reserve(toppings.size());
    for (const auto& t : toppings) keys.push_back(t.selectionKey());
    // Plain text order (UTF-8 byte order is code point order), no locale.
    std::sort(keys.begin(), keys.end());
    std::string out = id + "(";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += '+';
        out += keys[i];
    }
    return out + ")";
}

// Adds up the prices of the options and of the toppings inside them, not the price of the product
// that holds them. An option at 10 with a topping at 2.5, plus an option at 5, gives 12.5 + 5 =
// 17.5. A null list gives 0.
double Product::optionsTotal(const std::vector<Product>* options) {
    if (!options) return 0;
    double total = 0;
    for (const auto& o : *options) total += o.price + optionsTotal(&o.toppings);
    return total;
}

// Written out by hand, so a new member must be added here too. Topping order counts here, though
// selectionKey ignores it.
bool Product::operator==(const Product& o) const {
    return id == o.id && orgId == o.orgId && type == o.type && name == o.name && description == o.description &&
           categoria == o.categoria && costo == o.costo && price == o.price && stock == o.stock &&
           inventarioMinimo == o.inventarioMinimo && unidad == o.unidad && imageUrl == o.imageUrl &&
           packageProducts == o.packageProducts && supplies == o.supplies && toppings == o.toppings && sku == o.sku &&
           active == o.active && isCoockable == o.isCoockable && timestamp == o.timestamp;
}

Supply Supply::fromJson(const cloud::Map& json) {
    Supply s;
    // The product is stored inside the supply as a whole map and not as a reference, so it is
    // parsed in full.
    s.product = Product::fromJson(requiredMap(json, "product"));
    s.quantity = requiredNumber(json, "quantity");
    s.isDefault = strictFlag(json, "isDefault", false);
    s.isOptional = strictFlag(json, "isOptional", false);
    return s;
}

cloud::Map Supply::toJson() const {
    cloud::Map m;
    m.set("product", product.toJson());
    m.set("quantity", quantity);
    m.set("isDefault", isDefault);
    m.set("isOptional", isOptional);
    return m;
}

PackageItem PackageItem::fromJson(const cloud::Map& json) {
    PackageItem p;
    p.product = Product::fromJson(requiredMap(json, "product"));
    // Product and quantity are both required; there is no default for either.
    p.quantity = requiredNumber(json, "quantity");
    return p;
}

cloud::Map PackageItem::toJson() const {
    cloud::Map m;
    m.set("product", product.toJson());
    m.set("quantity", quantity);
    return m;
}
