#pragma once
// The kiosk's cart. Only ever empty; signing out empties it together with the sale cart.

#include "features/kiosk/domain/entities/cart_kiosk_item.h"
#include "viewkit/cubit.h"

#include <variant>

struct CartKioskState {};

class CartKioskCubit : public viewkit::Cubit<std::variant<CartKioskState>> {
public:
    explicit CartKioskCubit(QObject* parent = nullptr)
        : viewkit::Cubit<std::variant<CartKioskState>>(CartKioskState{}, parent) {}
    // A new, empty state (also when it was empty already).
    void clearCart() { publish(CartKioskState{}); }
};
