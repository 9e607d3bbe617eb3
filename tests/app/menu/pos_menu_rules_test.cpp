// The menu page's rules without widgets: the selection for a request, which categories and products the
// catalogue shows, the request built from the selection, and the texts of the cards.
#include "features/pos/presentation/pages/pos_menu_rules.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

using menurules::RequestDraft;
using Lines = std::vector<RequestDraft::Line>;

// Checks the functions and the draft type in menurules on plain values, with no widgets, store or
// event loop. The small builders here fill just the fields a rule reads and leave the rest at
// their defaults. Many of the tests are tables whose cases state an input and the expected result,
// with a trace naming the failing case where the values alone would not. A draft collects what is
// chosen, and the same draft then feeds the catalogue rows, the selection rows and finally the
// request, so the order of its lines carries through to the items sent.
Product product(const char* id, const char* name, double price = 0, const char* unit = "pieza") {
    return Product{.id = id, .name = name, .price = price, .unidad = unit};
}

// The category is optional, as a row may name none. Rows are active unless a case asks otherwise.
BranchInventory row(const char* productId, std::optional<std::string> category, bool active = true) {
    return BranchInventory{.productId = productId, .categoryId = std::move(category), .active = active};
}

Category category(const char* id, const char* name) { return Category{.id = id, .name = name}; }

// Each case plays its steps on a fresh draft and compares the resulting lines, so cases cannot
// influence one another.
TEST(MenuRequestDraft, ChoosingChangingAndTakingOut) {
    // lines lists the expected ids and quantities in draft order; an empty list also means that
    // empty() must be true.
    struct Case {
        const char* what;
        std::function<void(RequestDraft&)> steps;
        Lines lines;
    };
    const std::vector<Case> cases{
        {"a first choice is one", [](RequestDraft& d) { d.add("a", "A"); }, {{"a", 1}}},
        {"choosing again adds one",
         [](RequestDraft& d) {
             d.add("a", "A");
             d.add("a", "A");
         },
         {{"a", 2}}},
        {"the order is that of the first choice",
         [](RequestDraft& d) {
             // The second choice of b raises it to 2 where it stands, giving b 2, a 1. The line
             // does not move to the end.
             d.add("b", "B");
             d.add("a", "A");
             d.add("b", "B");
         },
         {{"b", 2}, {"a", 1}}},
        {"taken out",
         [](RequestDraft& d) {
             d.add("a", "A");
             d.add("b", "B");
             d.remove("a");
         },
         {{"b", 1}}},
        {"taking out what is not chosen changes nothing",
         [](RequestDraft& d) {
             d.add("a", "A");
             // An unknown id is ignored, so callers need not check first.
             d.remove("x");
         },
         {{"a", 1}}},
        {"a quantity set",
         [](RequestDraft& d) {
             d.add("a", "A");
             // Setting replaces the quantity: after one add the result is 5, not 6.
             d.setQuantity("a", 5);
         },
         {{"a", 5}}},
        {"a quantity of 0 takes it out",
         [](RequestDraft& d) {
             d.add("a", "A");
             // No line with a quantity of 0 remains, so the lines in a draft can be taken as
             // really requested.
             d.setQuantity("a", 0);
         },
         {}},
        {"a quantity below 0 takes it out",
         [](RequestDraft& d) {
             d.add("a", "A");
             d.setQuantity("a", -1);
         },
         {}},
        {"a quantity for what is not chosen adds nothing", [](RequestDraft& d) { d.setQuantity("a", 3); }, {}},
        {"keepOnly",
         [](RequestDraft& d) {
             d.add("a", "A");
             d.add("b", "B");
             d.add("c", "C");
             // The predicate says what stays. Only b is refused, and a and c keep their order and
             // quantities.
             d.keepOnly([](const std::string& id) { return id != "b"; });
         },
         {{"a", 1}, {"c", 1}}},
        {"cleared",
         [](RequestDraft& d) {
             d.add("a", "A");
             d.setNote("n");
             d.clear();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestDraft draft;
        c.steps(draft);
        EXPECT_EQ(draft.lines(), c.lines);
        EXPECT_EQ(draft.empty(), c.lines.empty());
        // Looks each expected line up by id as well, so the list and the lookup have to agree.
        for (const auto& [id, qty] : c.lines) EXPECT_EQ(draft.quantityOf(id), qty);
    }
}

// The name is stored with the choice, which lets a product be named even after it has left the
// catalogue.
TEST(MenuRequestDraft, NamesAsChosenAndTheNote) {
    RequestDraft draft;
    draft.add("a", "Pan");
    draft.add("b", std::nullopt);  // not in the loaded catalogue when chosen
    draft.add("a", std::nullopt);  // a later choice without a name keeps the first
    // The add without a name raised the quantity of a but did not erase its name.
    EXPECT_EQ(draft.nameOf("a"), "Pan");
    // With no name known, the id stands in for it, so a message always has something to show.
    EXPECT_EQ(draft.nameOf("b"), "b");
    // Asking for something not chosen yields 0 and is not an error.
    EXPECT_EQ(draft.quantityOf("zzz"), 0);
    draft.setNote("  nota ");
    // The draft keeps the note exactly as typed, blanks included; trimming is left to
    // buildRequest.
    EXPECT_EQ(draft.note(), "  nota ");
    draft.clear();
    EXPECT_EQ(draft.note(), "");
    // Clearing also forgets the names, so the lookup falls back to the id.
    EXPECT_EQ(draft.nameOf("a"), "a");
}

// A category is shown when at least one inventory row names it, whether or not that row is active,
// and the result is sorted by name.
TEST(MenuCatalogRules, CategoriesNamedBySomeRowByName) {
    // Built to expose mistakes: two categories share the name Bebidas, and one that no row names
    // would sort first if it were not filtered out.
    const std::vector<Category> categories{category("c-3", "Postres"), category("c-1", "Bebidas"),
                                           category("c-2", "Bebidas"), category("c-4", "Aaa sin filas"),
                                           category("c-5", "Extras")};
    struct Case {
        const char* what;
        std::vector<BranchInventory> inventory;
        std::vector<std::string> shown;
    };
    // In the sorting case the rows name c-2 before c-1, yet c-1 is expected first. Equal names
    // therefore keep the order of the category list, not that of the rows.
    const std::vector<Case> cases{
        {"no rows, no categories", {}, {}},
        {"a row without a category names none", {row("p1", std::nullopt)}, {}},
        {"an unoffered row counts", {row("p1", "c-5", false)}, {"c-5"}},
        {"by name, equal names as loaded",
         {row("p1", "c-3"), row("p2", "c-2"), row("p3", "c-1"), row("p4", "c-5")},
         {"c-1", "c-2", "c-5", "c-3"}},
        {"a category no row names is left out", {row("p1", "c-9")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> ids;
        for (const Category& cat : menurules::categoriesShown(categories, c.inventory)) ids.push_back(cat.id);
        EXPECT_EQ(ids, c.shown);
    }
}

// Joins products with inventory rows: the product gives the name to sort by, the row gives the
// category and the availability, and the draft gives the selection mark.
TEST(MenuCatalogRules, ProductsWithARowByNameWithTheirSwitchAndSelection) {
    // Bolillo has no row and must not appear. The others are listed out of name order, so the
    // sorting shows.
    const std::vector<Product> products{product("p-water", "Agua"), product("p-bread", "Pan"),
                                        product("p-none", "Bolillo"), product("p-cheese", "Queso"),
                                        product("p-ant", "Aaa")};
    // The cheese has two rows that disagree. Since the last one wins, it is unavailable and
    // belongs to extras, and the drinks case must not list it. The row of p-gone has no product
    // and yields nothing.
    const std::vector<BranchInventory> inventory{
        row("p-water", "drinks"),   row("p-bread", "extras", false),
        row("p-cheese", "drinks"),  row("p-cheese", "extras", false),  // the last row counts
        row("p-ant", std::nullopt), row("p-gone", "drinks")};
    RequestDraft draft;
    draft.add("p-bread", "Pan");
    struct Shown {
        std::string id;
        bool available;
        bool selected;
        // Needed for comparing whole vectors of Shown in one expectation.
        bool operator==(const Shown&) const = default;
    };
    struct Case {
        const char* category;
        std::vector<Shown> shown;
    };
    // The first case expects the products that have a row, sorted as Aaa, Agua, Pan, Queso,
    // including p-ant, whose row names no category. The bread is both unavailable and selected:
    // switching a product off does not hide that it was chosen.
    const std::vector<Case> cases{
        {"", {{"p-ant", true, false}, {"p-water", true, false}, {"p-bread", false, true}, {"p-cheese", false, false}}},
        {"extras", {{"p-bread", false, true}, {"p-cheese", false, false}}},
        {"drinks", {{"p-water", true, false}}},
        {"nothing-here", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        std::vector<Shown> shown;
        for (const auto& r : menurules::catalogRows(products, inventory, c.category, draft))
            shown.push_back({r.product.id, r.available, r.selected});
        EXPECT_EQ(shown, c.shown);
    }
}

// The rows follow the draft, while the unit comes from the catalogue.
TEST(MenuRequestRules, SelectionRowsFollowTheChoiceAndTheCatalogue) {
    const std::vector<Product> products{product("a", "Pan", 3, "pieza"), product("b", "Harina", 20, "kg")};
    RequestDraft draft;
    draft.add("b", "Harina");
    // Chosen but absent from the products, so it gets no row; its neighbours keep their order.
    draft.add("gone", "Refresco");
    draft.add("a", "Pan");
    draft.setQuantity("a", 4);
    // b comes before a because it was chosen first, although the catalogue lists a first.
    const std::vector<menurules::SelectionRow> expected{{"b", "Harina", "kg", 1}, {"a", "Pan", "pieza", 4}};
    EXPECT_EQ(menurules::selectionRows(draft, products), expected);
}

// Builds the same kind of request with and without a user. The time is passed in rather than read
// inside, which makes the id predictable.
TEST(MenuRequestRules, TheRequestFromTheDraft) {
    const std::vector<Product> products{product("a", "Pan", 3.5, "pieza"), product("b", "Harina", 20, "kg")};
    AppUser user;
    user.uid = "u-1";
    user.name = "Ana";
    user.orgId = "org";
    user.branchId = "suc";
    // The request's id is this time in milliseconds written as text, and the same value becomes
    // its timestamp.
    const corvane::DateTime now = corvane::DateTime::fromQDateTime(QDateTime::fromMSecsSinceEpoch(1741186020123));

    RequestDraft draft;
    draft.add("b", "Harina");
    draft.add("a", "Pan");
    draft.setQuantity("a", 2);
    draft.setNote("  para el lunes\n ");
    // Takes the quantities from the draft, and the names, units and prices from the products. The
    // total is 1 x 20 + 2 x 3.5 = 27.
    const menurules::BuiltRequest built = menurules::buildRequest(draft, products, user, now);
    ASSERT_TRUE(built.request.has_value());
    // gone is the other outcome of the call; with each chosen product still in the catalogue it
    // has to be empty.
    EXPECT_TRUE(built.gone.empty());
    // Every item as the catalogue has it, in the order chosen; the note trimmed.
    const ProductRequest expected{.id = "1741186020123",
                                  .orgId = "org",
                                  .branchId = "suc",
                                  .branchName = "Sucursal",
                                  .requestedByUserId = "u-1",
                                  .requestedByName = "Ana",
                                  .items = {{.productId = "b",
                                             .productName = "Harina",
                                             .requestedQuantity = 1,
                                             .unitPrice = 20,
                                             .unit = "kg",
                                             .currentStock = 0,
                                             .requestedStock = 1},
                                            {.productId = "a",
                                             .productName = "Pan",
                                             .requestedQuantity = 2,
                                             .unitPrice = 3.5,
                                             .unit = "pieza",
                                             .currentStock = 0,
                                             .requestedStock = 2}},
                                  .status = RequestStatus::pending,
                                  .timestamp = now,
                                  .notes = "para el lunes",
                                  .totalAmount = 20 + 2 * 3.5};
    // Compares the complete request, so a field the builder fills differently fails here even if
    // no line mentions it. Both prices are exact in binary, which keeps the total comparable with
    // plain equality.
    EXPECT_TRUE(*built.request == expected);

    // Without a signed-in user the request says so; an empty note is an empty text.
    RequestDraft one;
    one.add("a", "Pan");
    // A missing user is accepted: the name falls back to Usuario and the ids stay empty instead of
    // the build being refused.
    const auto anonymous = menurules::buildRequest(one, products, std::nullopt, now);
    ASSERT_TRUE(anonymous.request.has_value());
    EXPECT_EQ(anonymous.request->requestedByName, "Usuario");
    EXPECT_EQ(anonymous.request->requestedByUserId, "");
    EXPECT_EQ(anonymous.request->branchId, "");
    // Compared as an optional, so an absent note would not pass for an empty one.
    EXPECT_EQ(anonymous.request->notes, std::optional<std::string>(""));
}

// One missing product is enough to hold the whole request back, so a request is not quietly sent
// with fewer items than were chosen.
TEST(MenuRequestRules, NothingIsBuiltWhileAChosenProductHasLeftTheCatalogue) {
    const std::vector<Product> products{product("a", "Pan")};
    RequestDraft draft;
    draft.add("x", "Refresco 600 ml");
    draft.add("a", "Pan");
    // Chosen without a name, so it is reported by its id.
    draft.add("y", std::nullopt);
    // The time plays no part here, as no request comes out.
    const auto built = menurules::buildRequest(draft, products, std::nullopt, corvane::DateTime::now());
    EXPECT_FALSE(built.request.has_value());
    // The missing products are listed in the order chosen, and Pan, which is still in the
    // catalogue, is not among them.
    EXPECT_EQ(built.gone, (std::vector<std::string>{"Refresco 600 ml", "y"}));
}

// Covers five statuses, with approved twice and apart, to show that the filter keeps the order of
// the list. A shipped request is not offered for receiving either.
TEST(MenuRequestRules, OnlyApprovedRequestsAreReceived) {
    std::vector<ProductRequest> requests;
    for (auto [id, status] : std::vector<std::pair<const char*, RequestStatus>>{{"1", RequestStatus::pending},
                                                                                {"2", RequestStatus::approved},
                                                                                {"3", RequestStatus::delivered},
                                                                                {"4", RequestStatus::approved},
                                                                                {"5", RequestStatus::rejected},
                                                                                {"6", RequestStatus::shipped}}) {
        ProductRequest r;
        r.id = id;
        r.status = status;
        requests.push_back(r);
    }
    std::vector<std::string> ids;
    for (const auto& r : menurules::toReceive(requests)) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "4"}));
}

// Each status maps to a Spanish text for the reader and a separate state word, so the two can be
// checked independently.
TEST(MenuCardTexts, StatusShortIdQuantityAndTime) {
    struct StatusCase {
        RequestStatus status;
        std::string text, state;
    };
    for (const StatusCase& c : std::vector<StatusCase>{{RequestStatus::pending, "Pendiente", "pending"},
                                                       {RequestStatus::approved, "Aprobado", "approved"},
                                                       {RequestStatus::rejected, "Rechazado", "rejected"},
                                                       {RequestStatus::delivered, "Entregado", "delivered"},
                                                       {RequestStatus::shipped, "Enviado", "shipped"}}) {
        const auto look = menurules::statusLook(c.status);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.state, c.state);
    }
    // The short form is the last six characters: 1741186020123 becomes 020123. An id of six
    // characters or fewer is shown whole, which covers the empty one.
    struct IdCase {
        std::string id;
        QString shown;
    };
    for (const IdCase& c :
         std::vector<IdCase>{{"", ""}, {"12345", "12345"}, {"123456", "123456"}, {"1741186020123", "020123"}})
        EXPECT_EQ(menurules::shortId(c.id), c.shown) << c.id;
    struct QuantityCase {
        double quantity;
        std::string unit;
        QString text;
    };
    // A quantity is written with one decimal even when it is whole, so 3 becomes 3.0, followed by
    // the unit.
    for (const QuantityCase& c :
         std::vector<QuantityCase>{{3, "pieza", "3.0 pieza"}, {2.5, "kg", "2.5 kg"}, {0, "Unidad", "0.0 Unidad"}})
        EXPECT_EQ(menurules::quantityText(c.quantity, c.unit), c.text);
    // The 59 seconds show that the minute is cut off and not rounded: the text says 09:07, not
    // 09:08.
    const QDateTime local(QDate(2025, 3, 5), QTime(9, 7, 59));
    EXPECT_EQ(menurules::minuteText(corvane::DateTime::fromQDateTime(local)), "2025-03-05 09:07");
    // The same instant given in UTC must produce the same text, whatever time zone the test runs
    // in.
    EXPECT_EQ(menurules::minuteText(corvane::DateTime::fromQDateTime(local.toUTC())),
              "2025-03-05 09:07");  // shown in local time
}

// The widths sit around the points where the result changes. At 786 six tiles are exactly 120
// wide; at 785 they would be 119, so five are taken.
TEST(MenuCatalogRules, TilesToARowAndTheirHeightFollowTheTabWidth) {
    struct Case {
        int width, columns, height;
    };
    // Six columns of (width - 5 gaps of 12 - 6) / 6, each 7/5 as high; a tab too narrow for six tiles 120
    // wide takes as many as fit (a small screen: 800x600 with the side menu leaves 676), at least one.
    for (const Case& c : std::vector<Case>{{1248, 6, 275},
                                           {1888, 6, 424},
                                           {840, 6, 180},
                                           {786, 6, 168},
                                           {785, 5, 204},
                                           {676, 5, 173},
                                           {600, 4, 194},
                                           {258, 2, 168},
                                           {257, 1, 351},
                                           {0, 1, 168}}) {
        // Both divisions drop the remainder, the width's first: at 1888 the tile is 1822 / 6 = 303
        // wide and 303 x 7 / 5 = 424 high, where rounding at the end alone would give 425. At 257
        // a single tile takes 251 and is 351 high. A width of 0 still gives one column and the
        // height 168 of a tile 120 wide, so a tab without a size yet yields no zero or negative
        // height.
        EXPECT_EQ(menurules::catalogColumnsFor(c.width), c.columns) << c.width;
        EXPECT_EQ(menurules::tileHeightFor(c.width), c.height) << c.width;
    }
}

}  // namespace
