/*
 * The variant a category list moves through; the categories themselves are part of the loaded
 * state.
 */
#pragma once

#include "features/catalog/domain/entities/category.h"

#include <variant>
#include <vector>

struct CategoryInitial {};
struct CategoryLoading {};
struct CategoriesLoaded {
    std::vector<Category> categories;
};
struct CategoryError {};

using CategoryStates = std::variant<CategoryInitial, CategoryLoading, CategoriesLoaded, CategoryError>;
