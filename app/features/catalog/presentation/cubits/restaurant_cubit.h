#pragma once
// The kiosk's fixed menu. The kiosk is not offered at this terminal; the state holder exists so that the
// root view's set is complete. Made loaded: it runs loadMenu as soon as it exists.

#include "features/catalog/presentation/cubits/restaurant_states.h"
#include "features/kiosk/domain/entities/cart_item.h"
#include "features/kiosk/domain/entities/food.h"
#include "viewkit/cubit.h"

#include <string>
#include <vector>

class RestaurantCubit : public viewkit::Cubit<RestaurantState> {
public:
    explicit RestaurantCubit(QObject* parent = nullptr);

    // RestaurantLoading, then RestaurantLoaded; the data do not change.
    void loadMenu();

    const std::vector<Food>& menu() const { return menu_; }
    const std::vector<CartItem>& cart() const { return cart_; }
    const std::string& address() const { return address_; }

private:
    std::vector<Food> menu_;
    std::vector<CartItem> cart_;
    std::string address_;
};
