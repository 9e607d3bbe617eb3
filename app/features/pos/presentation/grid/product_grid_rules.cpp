/*
 * Turns the catalogue, the branch's inventory rows and the categories into what the sales screen
 * offers. index does the costly work once per load: it joins products with rows, formats prices
 * and sorts by name, into vectors that share the product index. visible then filters that prepared
 * order for a category, so changing category needs no new sort. categoriesShown works on the raw
 * lists and needs neither of the two.
 */
#include "features/pos/presentation/grid/product_grid_rules.h"

#include "common/money.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace gridrules {

namespace {
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }
}  // namespace

std::vector<Category> categoriesShown(const std::vector<Category>& categories,
                                      const std::vector<BranchInventory>& inventory,
                                      const std::vector<Product>& products) {
    std::unordered_set<std::string> productIds;
    for (const Product& p : products) productIds.insert(p.id);
    std::unordered_set<std::string> withProducts;
    for (const BranchInventory& row : inventory)
        if (row.active && row.categoryId && !blank(*row.categoryId) && productIds.count(row.productId))
            withProducts.insert(*row.categoryId);
    std::vector<Category> out;
    for (const Category& c : categories)
        if (withProducts.count(c.id)) out.push_back(c);
    // Stable, so categories with equal names keep the order they were loaded in.
    std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) { return a.name < b.name; });
    return out;
}

GridSource index(std::shared_ptr<const std::vector<Product>> products, const std::vector<BranchInventory>& inventory) {
    GridSource s;
    // A null list becomes an empty one, so the dereference below and later readers have a vector.
    s.products = products ? std::move(products) : std::make_shared<const std::vector<Product>>();
    const auto& list = *s.products;
    std::unordered_map<std::string, const BranchInventory*> lastRow;
    std::unordered_set<std::string> soldIds;
    lastRow.reserve(inventory.size());
    for (const BranchInventory& row : inventory) {
        // A later row replaces the category, but one active row is enough to be sold: rows (p1,
        // active, c1) then (p1, inactive, c2) give p1 as sold with category c2.
        lastRow[row.productId] = &row;
        if (row.active) soldIds.insert(row.productId);
    }
    const std::size_t n = list.size();
    s.sold.resize(n);
    s.category.resize(n);
    s.priceText.resize(n);
    s.byName.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Product& p = list[i];
        s.sold[i] = soldIds.count(p.id) > 0;
        if (auto it = lastRow.find(p.id); it != lastRow.end()) s.category[i] = it->second->categoryId.value_or("");
        // The tile shows what the cart will charge: the product's own price.
        s.priceText[i] = corvane::money::formatPesos(p.price);
        s.byName[i] = static_cast<int>(i);
    }
    std::stable_sort(s.byName.begin(), s.byName.end(), [&](int a, int b) {
        return list[static_cast<std::size_t>(a)].name < list[static_cast<std::size_t>(b)].name;
    });
    return s;
}

std::vector<int> visible(const GridSource& source, const std::string& categoryId) {
    std::vector<int> out;
    out.reserve(source.byName.size());
    // With byName {2, 0, 1}, product 1 unsold and no category given, the result is {2, 0}.
    for (int i : source.byName) {
        const auto k = static_cast<std::size_t>(i);
        if (!source.sold[k]) continue;
        if (!categoryId.empty() && source.category[k] != categoryId) continue;
        out.push_back(i);
    }
    return out;
}

}  // namespace gridrules
