#pragma once
// Which categories and products the sales screen offers: from the catalogue, the branch's inventory rows
// and the categories. Plain functions so that the grid, the bar and their tests share one rule.
//
//   auto cats = gridrules::categoriesShown(categories, inventory, products);   // sorted by name
//   gridrules::GridSource src = gridrules::index(products, inventory);
//   std::vector<int> rows = gridrules::visible(src, "cat-1");                   // indices into products

#include "features/catalog/domain/entities/branch_inventory.h"
#include "features/catalog/domain/entities/category.h"
#include "features/catalog/domain/entities/product.h"

#include <memory>
#include <string>
#include <vector>

namespace gridrules {

// The loaded categories that have an active, categorised row of a catalogue product, sorted by name
// (plain character order).
std::vector<Category> categoriesShown(const std::vector<Category>& categories,
                                      const std::vector<BranchInventory>& inventory,
                                      const std::vector<Product>& products);

// The catalogue prepared once per load: per product whether it is sold (an active row), the category of
// its last row, the price text of the tile, and the order by name.
struct GridSource {
    std::shared_ptr<const std::vector<Product>> products;
    std::vector<bool> sold;
    std::vector<std::string> category;   // of the product's last row ("" without one)
    std::vector<std::string> priceText;  // "$" and two decimals of the price the cart charges
    std::vector<int> byName;             // product indices sorted by name
};
GridSource index(std::shared_ptr<const std::vector<Product>> products, const std::vector<BranchInventory>& inventory);

// The sold products, by name; with a category, only those whose last row has it.
std::vector<int> visible(const GridSource& source, const std::string& categoryId);

}  // namespace gridrules
