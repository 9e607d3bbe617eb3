#pragma once
// The terminal's cart, shared by every screen. Lines with the same product and options are one line.
//
//   cart.addToCart(burger, {cheese, fries});
//   const CartLine& line = cart.state().items.front();
//   cart.increaseQuantity(line);
//   cart.updateToppings(line, {cheese});   // may merge with another line

#include "features/pos/presentation/cubits/cart_states.h"
#include "viewkit/cubit.h"

class CartCubit : public viewkit::Cubit<CartState> {
public:
    explicit CartCubit(QObject* parent = nullptr);

    // One unit of `product` with `toppings`: merged into the first line with the same key, else appended.
    void addToCart(const Product& product, std::vector<Product> toppings);
    // Replaces the options of `line` (matched by identity); merges it into another line with the same
    // resulting key. A line no longer in the cart changes nothing and emits nothing.
    void updateToppings(const CartLine& line, const std::vector<Product>& toppings);
    // Emits a new empty cart, also when it is already empty.
    void clearCart();
    // Takes out what a recorded sale or order sent: each sent line's units from the line with the same key
    // (a line at no units leaves the cart). What the cashier added since stays. Emits a new state.
    void removeSent(const std::vector<CartLine>& sent);
    // Whether any line of `sent` (by key) is still in the cart.
    bool holdsAnyOf(const std::vector<CartLine>& sent) const;
    // Drops every option of the line whose id is the option's id.
    void removeTopping(const CartLine& line, const Product& topping);
    // Emits the cart without the line (a new state also when it was not there).
    void removeFromCart(const CartLine& line);
    // One unit less; a line below 2 units is removed. Nothing when the line is not in the cart.
    void decreaseQuantity(const CartLine& line);
    // One unit more. Nothing when the line is not in the cart.
    void increaseQuantity(const CartLine& line);
};
