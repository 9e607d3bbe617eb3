/*
 * Three empty states; the menu data live outside them.
 */
#pragma once

#include <variant>

struct RestaurantInitial {};
struct RestaurantLoading {};
struct RestaurantLoaded {};
using RestaurantState = std::variant<RestaurantInitial, RestaurantLoading, RestaurantLoaded>;
