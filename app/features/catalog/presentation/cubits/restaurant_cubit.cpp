/*
 * Fills a fixed menu and a placeholder address in memory, then goes through the loading and loaded
 * states without waiting on anything. The cart stays empty here.
 */
#include "features/catalog/presentation/cubits/restaurant_cubit.h"

RestaurantCubit::RestaurantCubit(QObject* parent) : viewkit::Cubit<RestaurantState>(RestaurantInitial{}, parent) {
    address_ = "Your Delivery Address";
    for (const char* name :
         {"Burrito De Asado", "Burrito de Mole", "Blue Moon Burger",  "Aloha Burger", "Veggie Burger",
          "Caesar Salad",     "Greek Salad",     "Caprese Salad",     "Quinoa Salad", "Cobb Salad",
          "Garlic Bread",     "Mashed Potatoes", "Steamed Asparagus", "Coleslaw",     "Grilled Vegetables",
          "Chocolate Cake",   "Apple Pie",       "Tiramisu",          "Cheesecake",   "Creme Brulee",
          "Mojito",           "Iced Coffee",     "Piña Colada",       "Matcha Latte", "Berry Smoothie"})
        menu_.push_back(Food{name, 0.99});
    // Runs after the menu is filled, so the loaded state is not published over an incomplete list.
    loadMenu();
}

void RestaurantCubit::loadMenu() {
    publish(RestaurantLoading{});
    publish(RestaurantLoaded{});
}
