/*
 * Works out a cart line's merge key and unit price, copies it with changes and writes it as a map.
 */
#include "features/pos/domain/entities/cart_pos_item.h"

#include "common/entity_json.h"

#include <algorithm>

std::string CartPosItem::key() const {
    if (toppings.empty()) return product.id;
    // With product "p1" and option keys "b", "a" and "a" the result is "p1-a_a_b". Repeats stay,
    // so an option chosen twice does not merge with the same one chosen once.
    std::vector<std::string> keys;
    keys.reserve(toppings.size());
    for (const auto& t : toppings) keys.push_back(t.selectionKey());
    std::sort(keys.begin(), keys.end());
    std::string out = product.id + "-";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += '_';
        out += keys[i];
    }
    return out;
}

double CartPosItem::unitPrice() const { return product.price + Product::optionsTotal(&toppings); }

CartPosItem CartPosItem::copyWith(std::optional<Product> newProduct, std::optional<std::int64_t> newQuantity,
                                  std::optional<std::vector<Product>> newToppings) const {
    CartPosItem c = *this;
    // Only an absent argument keeps the current value; an empty options list is a value and clears
    // them.
    if (newProduct) c.product = std::move(*newProduct);
    if (newQuantity) c.quantity = *newQuantity;
    if (newToppings) c.toppings = std::move(*newToppings);
    return c;
}

cloud::Map CartPosItem::toJson() const {
    cloud::Map m;
    m.set("product", product.toJson());
    m.set("toppings", entityjson::mapList(toppings));
    m.set("quantity", static_cast<long long>(quantity));
    return m;
}
