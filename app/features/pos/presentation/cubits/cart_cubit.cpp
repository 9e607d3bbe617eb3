/*
 * Keeps the cart as a list of shared, unchangeable lines. An edit copies the list out of state(),
 * swaps or removes lines in the copy and publishes it as a new CartState, so holders of the old
 * state see no change. Edits of a given line find it by pointer, while adding and settling sent
 * lines match by key(). Lines that come to share a key through adding or new toppings are merged
 * by adding their quantities.
 */
#include "features/pos/presentation/cubits/cart_cubit.h"

#include <algorithm>

CartCubit::CartCubit(QObject* parent) : viewkit::Cubit<CartState>(CartState{}, parent) {}

// Compares pointers, not contents. A line whose quantity has changed is a new object, so a pointer
// from an earlier state is no longer found and the edit does nothing.
static std::vector<CartLine>::iterator findLine(std::vector<CartLine>& items, const CartLine& line) {
    return std::find(items.begin(), items.end(), line);
}

void CartCubit::addToCart(const Product& product, std::vector<Product> toppings) {
    std::vector<CartLine> items = state().items;
    auto added = std::make_shared<const CartPosItem>(CartPosItem{product, std::move(toppings), 1});
    const std::string key = added->key();
    auto same = std::find_if(items.begin(), items.end(), [&](const CartLine& l) { return l->key() == key; });
    // A new key starts a line with quantity 1; a known one raises its line, say from 2 to 3, in
    // its old place.
    if (same == items.end())
        items.push_back(std::move(added));
    else
        *same = std::make_shared<const CartPosItem>((*same)->copyWith(std::nullopt, (*same)->quantity + 1));
    publish(CartState{std::move(items)});
}

void CartCubit::updateToppings(const CartLine& line, const std::vector<Product>& toppings) {
    std::vector<CartLine> items = state().items;
    auto at = findLine(items, line);
    if (!line || at == items.end()) return;
    std::vector<Product> chosen = toppings;
    auto edited =
        std::make_shared<const CartPosItem>(line->copyWith(line->product.copyWith(chosen), std::nullopt, chosen));
    const std::string key = edited->key();
    // The line itself is left out: with unchanged toppings its key stays the same and it would be
    // merged with itself.
    auto other =
        std::find_if(items.begin(), items.end(), [&](const CartLine& l) { return l != line && l->key() == key; });
    if (other == items.end()) {
        *at = std::move(edited);
    } else {
        *other = std::make_shared<const CartPosItem>(
            (*other)->copyWith(std::nullopt, (*other)->quantity + edited->quantity));
        // The other line now holds both quantities, for example 2 + 1 = 3, so the edited one goes.
        items.erase(findLine(items, line));
    }
    publish(CartState{std::move(items)});
}

void CartCubit::clearCart() { publish(CartState{}); }

// Takes sent lines out by key, because the cart may have replaced the line objects since they were
// sent.
void CartCubit::removeSent(const std::vector<CartLine>& sent) {
    std::vector<CartLine> items = state().items;
    for (const CartLine& line : sent) {
        if (!line) continue;
        const std::string key = line->key();
        auto at = std::find_if(items.begin(), items.end(), [&](const CartLine& l) { return l->key() == key; });
        if (at == items.end()) continue;
        // With 2 sent and 3 now in the cart, 1 stays; with 2 or fewer in the cart, the line goes.
        const std::int64_t left = (*at)->quantity - line->quantity;
        if (left > 0)
            *at = std::make_shared<const CartPosItem>((*at)->copyWith(std::nullopt, left));
        else
            items.erase(at);
    }
    publish(CartState{std::move(items)});
}

// One shared key is enough, whatever the quantities; null lines are passed over.
bool CartCubit::holdsAnyOf(const std::vector<CartLine>& sent) const {
    for (const CartLine& line : sent) {
        if (!line) continue;
        const std::string key = line->key();
        for (const CartLine& l : state().items)
            if (l->key() == key) return true;
    }
    return false;
}

void CartCubit::removeTopping(const CartLine& line, const Product& topping) {
    if (!line) return;
    std::vector<Product> kept;
    // Drops all toppings with this id, so one chosen twice goes entirely. updateToppings() then
    // merges the line if its new key is already in the cart.
    for (const auto& t : line->toppings)
        if (t.id != topping.id) kept.push_back(t);
    updateToppings(line, kept);
}

void CartCubit::removeFromCart(const CartLine& line) {
    std::vector<CartLine> items = state().items;
    // A line not found leaves the list as it was, but the state is still published.
    std::erase(items, line);
    publish(CartState{std::move(items)});
}

void CartCubit::decreaseQuantity(const CartLine& line) {
    std::vector<CartLine> items = state().items;
    auto at = findLine(items, line);
    if (!line || at == items.end()) return;
    // A quantity of 1 removes the line, so no line is left at 0.
    if (line->quantity < 2)
        items.erase(at);
    else
        *at = std::make_shared<const CartPosItem>(line->copyWith(std::nullopt, line->quantity - 1));
    publish(CartState{std::move(items)});
}

void CartCubit::increaseQuantity(const CartLine& line) {
    std::vector<CartLine> items = state().items;
    auto at = findLine(items, line);
    if (!line || at == items.end()) return;
    *at = std::make_shared<const CartPosItem>(line->copyWith(std::nullopt, line->quantity + 1));
    publish(CartState{std::move(items)});
}
