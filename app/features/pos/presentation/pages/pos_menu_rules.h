#pragma once
// The menu page's rules without widgets: which categories and products the catalogue shows, the cashier's
// selection for a product request, the request built from it, and the texts of the request cards.
//
//   menurules::RequestDraft draft;
//   draft.add("prod-1", "Pan");                                   // chosen with 1; a second add makes 2
//   auto rows = menurules::catalogRows(products, inventory, categoryId, draft);
//   menurules::BuiltRequest built = menurules::buildRequest(draft, products, user, now);
//   if (!built.gone.empty()) ...                                  // nothing is sent: name them

#include "features/auth/domain/entities/app_user.h"
#include "features/catalog/domain/entities/branch_inventory.h"
#include "features/catalog/domain/entities/category.h"
#include "features/catalog/domain/entities/product.h"
#include "features/catalog/domain/entities/product_request.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace menurules {

// The products chosen for a request, in the order they were chosen, with the name each had when chosen
// (to name one that has left the catalogue since), and the note typed for the request.
class RequestDraft {
public:
    using Line = std::pair<std::string, double>;  // product id, quantity

    const std::vector<Line>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }
    // 0 for a product that is not chosen.
    double quantityOf(const std::string& productId) const;
    // One more of the product; a product not chosen yet is appended with 1.
    void add(const std::string& productId, const std::optional<std::string>& name);
    void remove(const std::string& productId);
    // A quantity of 0 or less takes the product out; a product not chosen stays out.
    void setQuantity(const std::string& productId, double quantity);
    // Takes out every product `keep` refuses.
    template <typename Keep>
    void keepOnly(Keep keep) {
        std::erase_if(lines_, [&](const Line& l) { return !keep(l.first); });
    }
    // The name the product had when chosen, or its id.
    std::string nameOf(const std::string& productId) const;
    const QString& note() const { return note_; }
    void setNote(QString note) { note_ = std::move(note); }
    // After a stored request: nothing chosen, no note.
    void clear();

private:
    std::vector<Line> lines_;
    std::map<std::string, std::string> names_;
    QString note_;
};

// The loaded categories that some inventory row of the branch names (offered or not), by name.
std::vector<Category> categoriesShown(const std::vector<Category>& categories,
                                      const std::vector<BranchInventory>& inventory);

// One tile of the catalogue: a product the branch has a row for, whether the row offers it, and whether
// the cashier chose it for the request.
struct CatalogRow {
    Product product;
    bool available = false;
    bool selected = false;
    bool operator==(const CatalogRow&) const = default;
};
// The catalogue products that have an inventory row (the last row of a product counts), with an empty
// category all of them, else those whose row has that category; by name.
std::vector<CatalogRow> catalogRows(const std::vector<Product>& products, const std::vector<BranchInventory>& inventory,
                                    const std::string& categoryId, const RequestDraft& draft);

// One line of the selection panel: a chosen product still in the catalogue.
struct SelectionRow {
    std::string productId;
    std::string name;
    std::string unit;
    double quantity = 0;
    bool operator==(const SelectionRow&) const = default;
};
std::vector<SelectionRow> selectionRows(const RequestDraft& draft, const std::vector<Product>& products);

// The request the draft makes, or, when some chosen products have left the catalogue, their names (as
// chosen) and no request: nothing may be sent then.
struct BuiltRequest {
    std::optional<ProductRequest> request;
    std::vector<std::string> gone;
};
BuiltRequest buildRequest(const RequestDraft& draft, const std::vector<Product>& products,
                          const std::optional<AppUser>& user, const corvane::DateTime& now);

// The approved requests, the ones the branch can receive, in the list's order.
std::vector<ProductRequest> toReceive(const std::vector<ProductRequest>& requests);

// A request's status as its card shows it: the text and the "state" its border and chip are coloured by.
struct StatusLook {
    const char* text;
    const char* state;
};
StatusLook statusLook(RequestStatus status);

// The last six characters of an id (all of it when shorter): "Solicitud #020123".
QString shortId(const std::string& id);
// A time in local time as "2025-03-05 09:07".
QString minuteText(const corvane::DateTime& time);
// A quantity as a real's default text and its unit: 3 "pieza" reads "3.0 pieza".
QString quantityText(double quantity, const std::string& unit);

// The catalogue shows six tiles to a row, 5 wide by 7 high; fewer to a row on a tab too narrow for six
// legible tiles (a small screen), rather than a grid wider than the screen.
inline constexpr int kCatalogColumns = 6;
inline constexpr int kCatalogSpacing = 12;
inline constexpr int kCatalogMinTileWidth = 120;
int catalogColumnsFor(int tabWidth);
// The tile height for the width of the tab.
int tileHeightFor(int tabWidth);

}  // namespace menurules
