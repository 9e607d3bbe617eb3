/*
 * Works out, without widgets, what the menu page shows and what a product request contains.
 * RequestDraft keeps the chosen ids and quantities in a vector, so the order of choice survives.
 * The catalogue, selection and request functions join those lines with the loaded products by id:
 * the selection skips a product that is gone, while buildRequest() refuses the whole request. The
 * other functions turn statuses, ids, times, quantities and the tab's width into texts and sizes.
 */
#include "features/pos/presentation/pages/pos_menu_rules.h"

#include "cloud/value.h"

#include <QDateTime>

#include <algorithm>

namespace menurules {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The pointer leads into `products` and holds only while that vector is unchanged; null means no
// product has the id.
const Product* findProduct(const std::vector<Product>& products, const std::string& id) {
    auto it = std::find_if(products.begin(), products.end(), [&](const Product& p) { return p.id == id; });
    return it == products.end() ? nullptr : &*it;
}

}  // namespace

// ---- the draft ---------------------------------------------------------------------------------------------

double RequestDraft::quantityOf(const std::string& productId) const {
    // The first match is enough, as add() never makes a second line for an id.
    for (const auto& [id, qty] : lines_)
        if (id == productId) return qty;
    return 0;
}

void RequestDraft::add(const std::string& productId, const std::optional<std::string>& name) {
    auto it = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.first == productId; });
    if (it != lines_.end())
        it->second += 1;
    else
        lines_.emplace_back(productId, 1.0);
    // A name given on a later add replaces the stored one; an add without a name leaves it as it
    // was.
    if (name) names_[productId] = *name;
}

void RequestDraft::remove(const std::string& productId) {
    // Only the line goes. The name stays in `names_` until clear().
    std::erase_if(lines_, [&](const Line& l) { return l.first == productId; });
}

void RequestDraft::setQuantity(const std::string& productId, double quantity) {
    if (quantity <= 0) return remove(productId);
    auto it = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.first == productId; });
    // A product that isn't chosen is ignored here; only add() makes lines.
    if (it != lines_.end()) it->second = quantity;
}

std::string RequestDraft::nameOf(const std::string& productId) const {
    auto it = names_.find(productId);
    return it != names_.end() ? it->second : productId;
}

void RequestDraft::clear() {
    lines_.clear();
    names_.clear();
    note_.clear();
}

// ---- the catalogue -----------------------------------------------------------------------------------------

std::vector<Category> categoriesShown(const std::vector<Category>& categories,
                                      const std::vector<BranchInventory>& inventory) {
    std::vector<Category> shown;
    for (const auto& c : categories) {
        // One matching row is enough, and a row without a category matches none.
        const bool used = std::any_of(inventory.begin(), inventory.end(),
                                      [&](const BranchInventory& r) { return r.categoryId && *r.categoryId == c.id; });
        if (used) shown.push_back(c);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Category& a, const Category& b) { return a.name < b.name; });
    return shown;
}

std::vector<CatalogRow> catalogRows(const std::vector<Product>& products, const std::vector<BranchInventory>& inventory,
                                    const std::string& categoryId, const RequestDraft& draft) {
    std::map<std::string, const BranchInventory*> byProduct;
    for (const auto& r : inventory) byProduct[r.productId] = &r;  // a later row for one product wins
    std::vector<const Product*> shown;
    for (const auto& p : products) {
        auto it = byProduct.find(p.id);
        if (it == byProduct.end()) continue;
        // A row without a category counts as "", so it is left out as soon as a category is asked
        // for.
        if (!categoryId.empty() && it->second->categoryId.value_or("") != categoryId) continue;
        shown.push_back(&p);
    }
    // Names compare as plain strings, so "Zumo" comes before "agua"; equal names keep the order of
    // `products`.
    std::stable_sort(shown.begin(), shown.end(), [](const Product* a, const Product* b) { return a->name < b->name; });
    std::vector<CatalogRow> rows;
    rows.reserve(shown.size());
    // The map lookup can't add an entry, because each product in `shown` was found in the map
    // above.
    for (const Product* p : shown)
        rows.push_back(CatalogRow{*p, byProduct[p->id]->active, draft.quantityOf(p->id) > 0});
    return rows;
}

// ---- the request -------------------------------------------------------------------------------------------

std::vector<SelectionRow> selectionRows(const RequestDraft& draft, const std::vector<Product>& products) {
    std::vector<SelectionRow> rows;
    for (const auto& [id, qty] : draft.lines())
        if (const Product* p = findProduct(products, id)) rows.push_back(SelectionRow{id, p->name, p->unidad, qty});
    return rows;
}

BuiltRequest buildRequest(const RequestDraft& draft, const std::vector<Product>& products,
                          const std::optional<AppUser>& user, const corvane::DateTime& now) {
    BuiltRequest built;
    // This pass goes through all the lines, so the caller can name every missing product at once.
    // It also lets the second pass use findProduct() without a null check.
    for (const auto& [id, qty] : draft.lines())
        if (!findProduct(products, id)) built.gone.push_back(draft.nameOf(id));
    if (!built.gone.empty()) return built;

    ProductRequest request;
    // The id is the time in milliseconds as digits: 1741165620123 shows as "620123" through
    // shortId().
    request.id = std::to_string(now.toMillis());
    // Without a user the ids stay empty and the name falls back to "Usuario"; a user without a
    // branch leaves the branch id empty.
    request.orgId = user ? user->orgId : "";
    request.branchId = user && user->branchId ? *user->branchId : "";
    request.branchName = "Sucursal";
    request.requestedByUserId = user ? user->uid : "";
    request.requestedByName = user ? user->name : "Usuario";
    request.status = RequestStatus::pending;
    request.timestamp = now;
    // A note of spaces alone becomes an empty text, which addCardLines() leaves out of the card.
    request.notes = draft.note().trimmed().toStdString();
    double total = 0;
    for (const auto& [id, qty] : draft.lines()) {
        const Product& p = *findProduct(products, id);
        ProductRequestItem item;
        item.productId = id;
        item.productName = p.name;
        item.productImage = p.imageUrl;
        item.requestedQuantity = qty;
        item.unitPrice = p.price;
        item.unit = p.unidad;
        item.currentStock = 0;
        item.requestedStock = qty;
        // Prices are those of the catalogue passed in: 2 at 12.50 and 3 at 4.00 make 37. An empty
        // draft gives a request without items and a total of 0.
        total += item.unitPrice * qty;
        request.items.push_back(std::move(item));
    }
    request.totalAmount = total;
    built.request = std::move(request);
    return built;
}

std::vector<ProductRequest> toReceive(const std::vector<ProductRequest>& requests) {
    std::vector<ProductRequest> approved;
    for (const auto& r : requests)
        if (r.status == RequestStatus::approved) approved.push_back(r);
    return approved;
}

// ---- texts -------------------------------------------------------------------------------------------------

StatusLook statusLook(RequestStatus status) {
    // There is no default case, so a compiler can warn when a new status isn't handled; a value
    // outside the cases gets two empty texts.
    switch (status) {
        case RequestStatus::pending: return {"Pendiente", "pending"};
        case RequestStatus::approved: return {"Aprobado", "approved"};
        case RequestStatus::rejected: return {"Rechazado", "rejected"};
        case RequestStatus::delivered: return {"Entregado", "delivered"};
        case RequestStatus::shipped: return {"Enviado", "shipped"};
    }
    return {"", ""};
}

QString shortId(const std::string& id) {
    const QString s = q(id);
    return s.size() > 6 ? s.right(6) : s;
}

QString minuteText(const corvane::DateTime& time) {
    return time.toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString quantityText(double quantity, const std::string& unit) {
    return q(cloud::Value(quantity).toDisplayString()) + QStringLiteral(" ") + q(unit);
}

// The grid's host keeps 6 pixels at its right for the scroll bar.
constexpr int kScrollBarRoom = 6;

int catalogColumnsFor(int tabWidth) {
    // n tiles have n - 1 gaps, so one gap is added to the width and each tile then costs 132. A
    // tab of 700 gives 706 / 132 = 5 columns; six need at least 786. The clamp keeps one column on
    // a very narrow tab and six on a wide one.
    const int fit = (tabWidth - kScrollBarRoom + kCatalogSpacing) / (kCatalogMinTileWidth + kCatalogSpacing);
    return std::clamp(fit, 1, kCatalogColumns);
}

int tileHeightFor(int tabWidth) {
    const int columns = catalogColumnsFor(tabWidth);
    // Takes the gaps and the scroll bar's room off before sharing the width: at 700 with 5
    // columns, (700 - 48 - 6) / 5 = 129. A tab of 100 would give 94, so the minimum of 120 holds
    // instead.
    const int columnWidth =
        std::max(kCatalogMinTileWidth, (tabWidth - kCatalogSpacing * (columns - 1) - kScrollBarRoom) / columns);
    // Multiplies first, since 7 / 5 alone is 1 in whole numbers: a width of 129 gives a height of
    // 180.
    return columnWidth * 7 / 5;
}

}  // namespace menurules
