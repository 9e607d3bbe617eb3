#pragma once
// The cart as one immutable value. Lines are shared, never changed: an edit builds a new line, and the
// views hand a line back to CartCubit to name it (the same line object, not an equal one).

#include "features/pos/domain/entities/cart_pos_item.h"

#include <memory>
#include <vector>

using CartLine = std::shared_ptr<const CartPosItem>;

struct CartState {
    std::vector<CartLine> items;
};
