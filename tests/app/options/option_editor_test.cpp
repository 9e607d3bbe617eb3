// The option editor's rules: defaults, toggling, quantities, nested options, recipe loads, editing a
// line and what goes into the cart.

#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/options/option_editor.h"
#include "support/app_style.h"
#include "support/entity_builders.h"
#include "support/event_loop.h"
#include "viewkit/completer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A product named by its id, with its recipe.
Product product(const std::string& id, double price = 0, std::optional<std::vector<Supply>> supplies = std::nullopt) {
    Product p = testsupport::build::product(id, id, price);
    // With no recipe argument the field stays `nullopt`, which is not the same as a recipe with an
    // empty list.
    p.supplies = std::move(supplies);
    return p;
}

// The quantity is fixed at 1. `isDefault` and `isOptional` are separate flags, so a supply can be
// a default without being something the cashier may choose, as the bread in Burger is.
Supply option(const Product& p, bool isDefault, bool isOptional = true) {
    Supply s;
    s.product = p;
    s.quantity = 1;
    s.isDefault = isDefault;
    s.isOptional = isOptional;
    return s;
}

// Turns options into strings so that whole lists can be compared at once: cheese with mayo and
// chipotle becomes "cheese(mayo,chipotle)", and bacon without nested options stays "bacon". A
// repeated option appears once per copy, and order counts. Just one nested level is printed, so
// anything deeper has to be asserted directly on the products.
std::vector<std::string> ids(const std::vector<Product>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) {
        std::string s = p.id;
        if (!p.toppings.empty()) {
            s += "(";
            for (std::size_t i = 0; i < p.toppings.size(); ++i) s += (i ? "," : "") + p.toppings[i].id;
            s += ")";
        }
        out.push_back(s);
    }
    return out;
}

// A catalogue of recipes whose reads can be held until the test lets them go.
struct Recipes {
    // An id missing from this map still counts as a read and answers `nullopt`, which is how bacon
    // behaves in Burger.
    std::map<std::string, Product> known;
    // Looked at on each read, after the count goes up, so it has to be set before the tap that
    // starts the reads.
    bool hold = false;
    int reads = 0;
    // Each completer is shared between this list and the coroutine waiting on it, so it outlives
    // the list entry while the coroutine resumes.
    std::vector<std::pair<std::string, std::shared_ptr<viewkit::Completer<std::optional<Product>>>>> held;

    // The returned function captures `this`, so the Recipes object must stay in place and outlive
    // both the editor and any read still held. The tests ensure this by declaring Burger before
    // the editor.
    OptionEditor::FetchRecipe fetch() {
        return [this](std::string id) -> QCoro::Task<std::optional<Product>> {
            ++reads;
            std::optional<Product> found;
            if (auto it = known.find(id); it != known.end()) found = it->second;
            if (hold) {
                // Puts the read on hold: the coroutine suspends on the future until release()
                // completes it. The value found above is then ignored, because release() looks the
                // id up again.
                auto c = std::make_shared<viewkit::Completer<std::optional<Product>>>();
                held.emplace_back(id, c);
                std::optional<Product> got = co_await c->future();
                co_return got;
            }
            co_return found;
        };
    }
    void release() {
        // The list is moved out before any completion, because completing a read can resume code
        // that asks for another recipe. Such a read would append to `held` during the loop; this
        // way it lands in the emptied list and waits for the next release().
        auto pending = std::move(held);
        for (auto& [id, c] : pending) {
            std::optional<Product> found;
            if (auto it = known.find(id); it != known.end()) found = it->second;
            c->complete(found);
        }
    }
};

// A burger with cheese (default, its recipe offers two sauces, mayo by default), bacon (default, no
// recipe in the catalogue), fries (optional) and bread (not optional).
struct Burger {
    Product mayo = product("mayo", 0), chipotle = product("chipotle", 3);
    Product cheese = product("cheese", 10), bacon = product("bacon", 15), fries = product("fries", 20);
    Product bread = product("bread", 0);
    Product burger;
    Recipes recipes;
    Burger() {
        // The tests address these supplies by position: 0 cheese, 1 bacon, 2 fries, 3 bread.
        // Reordering them changes what the operations act on. The supplies themselves carry no
        // nested options; those come from the recipes below.
        burger = product("burger", 100,
                         std::vector<Supply>{option(cheese, true), option(bacon, true), option(fries, false),
                                             option(bread, true, false)});
        recipes.known["cheese"] =
            product("cheese", 10, std::vector<Supply>{option(mayo, true), option(chipotle, false)});
        // Mayo is not a default here, so choosing fries gives plain "fries" even after its recipe
        // has been read.
        recipes.known["fries"] = product("fries", 20, std::vector<Supply>{option(mayo, false)});
    }
};

// Runs the event loop for a fixed 5 ms so that resumed coroutines can finish. It waits for no
// particular condition, so the assertions after it must check the outcome.
void settle() { testsupport::spinFor(std::chrono::milliseconds(5)); }

TEST(OptionEditor, DefaultsThenNestedDefaultsWhenRecipesArrive) {
    Burger b;
    b.recipes.hold = true;
    OptionEditor e(b.recipes.fetch());
    int changes = 0;
    e.onChanged = [&] { ++changes; };
    e.tapProduct(b.burger);
    // Bread is flagged as a default too, but it is not optional, so it is not preselected.
    EXPECT_EQ(e.selectedToppingIds().ids(), (std::vector<std::string>{"cheese", "bacon"}));
    EXPECT_EQ(e.toppingQuantities().at("cheese"), 1);
    EXPECT_EQ(e.toppingQuantities().at("bacon"), 1);
    EXPECT_TRUE(e.nestedSelections().empty());
    EXPECT_EQ(e.loadingToppingRecipes(), (std::set<std::string>{"cheese", "bacon"}));
    EXPECT_FALSE(e.canCommit());  // recipes loading
    EXPECT_GT(changes, 0);

    // A second request for a recipe in flight does nothing.
    const int reads = b.recipes.reads;
    // The first cheese read is still held at this point, so the await returning at all shows that
    // the second request does not wait for it.
    testsupport::await(e.loadToppingRecipe(b.cheese, true));
    EXPECT_EQ(b.recipes.reads, reads);

    b.recipes.release();
    settle();
    EXPECT_TRUE(e.loadingToppingRecipes().empty());
    EXPECT_EQ(e.nestedSelections().at("cheese").ids(), std::vector<std::string>{"mayo"});
    // `at` throws on a missing key, so this also checks that a failed lookup still leaves an entry
    // for bacon.
    EXPECT_TRUE(e.nestedSelections().at("bacon").empty());  // its own product stands in: no options
    EXPECT_TRUE(e.canCommit());
    EXPECT_EQ(ids(e.buildSelectedToppings(b.burger, nullptr)), (std::vector<std::string>{"cheese(mayo)", "bacon"}));
}

TEST(OptionEditor, OperationsTable) {
    // Each step acts on a fresh burger chosen with its defaults (recipes already read), then checks the
    // options the cart would get.
    struct Case {
        const char* what;
        std::function<void(OptionEditor&, Burger&)> act;
        // Expected result in the notation of ids(), in the order in which the options were chosen.
        std::vector<std::string> toppings;
    } cases[] = {
        {"defaults", [](OptionEditor&, Burger&) {}, {"cheese(mayo)", "bacon"}},
        {"drop an option", [](OptionEditor& e, Burger& b) { e.toggleTopping(b.burger.supplies->at(0)); }, {"bacon"}},
        {"drop and choose again resets quantity and nested defaults",
         [](OptionEditor& e, Burger& b) {
             // Cheese goes to quantity 2 and gains chipotle, then is dropped and chosen again. It
             // comes back once, with mayo alone, and after bacon because it was chosen last.
             e.increaseToppingQuantity(b.burger.supplies->at(0));
             e.toggleNestedOption("cheese", "chipotle");
             e.toggleTopping(b.burger.supplies->at(0));
             e.toggleTopping(b.burger.supplies->at(0));
         },
         {"bacon", "cheese(mayo)"}},
        {"+1 repeats the option",
         [](OptionEditor& e, Burger& b) { e.increaseToppingQuantity(b.burger.supplies->at(1)); },
         {"cheese(mayo)", "bacon", "bacon"}},
        {"+ on an option not chosen chooses it at 1",
         [](OptionEditor& e, Burger& b) { e.increaseToppingQuantity(b.burger.supplies->at(2)); },
         {"cheese(mayo)", "bacon", "fries"}},
        {"two nested options in recipe order",
         [](OptionEditor& e, Burger&) { e.toggleNestedOption("cheese", "chipotle"); },
         {"cheese(mayo,chipotle)", "bacon"}},
        {"nested toggled off",
         [](OptionEditor& e, Burger&) { e.toggleNestedOption("cheese", "mayo"); },
         {"cheese", "bacon"}},
        {"an emptied nested set stays empty",
         [](OptionEditor& e, Burger& b) {
             // Leaves cheese with an empty nested set. The recipe request that follows must take
             // that as the cashier's choice and not put mayo back.
             e.toggleNestedOption("cheese", "mayo");
             testsupport::await(e.loadToppingRecipe(b.cheese, true));
         },
         {"cheese", "bacon"}},
        {"quantity 3 with two nested options",
         [](OptionEditor& e, Burger& b) {
             // The default quantity 1 plus two steps makes 3, and each of the three copies carries
             // the same nested options.
             e.increaseToppingQuantity(b.burger.supplies->at(0));
             e.increaseToppingQuantity(b.burger.supplies->at(0));
             e.toggleNestedOption("cheese", "chipotle");
         },
         {"cheese(mayo,chipotle)", "cheese(mayo,chipotle)", "cheese(mayo,chipotle)", "bacon"}},
        {"a chosen id is looked up among all the supplies",
         [](OptionEditor& e, Burger& b) { e.toggleTopping(b.burger.supplies->at(3)); },
         {"cheese(mayo)", "bacon", "bread"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new burger and editor for each case, so that no choice or cached recipe carries over
        // to the next.
        Burger b;
        OptionEditor e(b.recipes.fetch());
        e.tapProduct(b.burger);
        settle();
        c.act(e, b);
        // A step may choose an option whose recipe has not been read yet, such as fries or bread,
        // so the loop runs again before the result is built.
        settle();
        EXPECT_EQ(ids(e.buildSelectedToppings(b.burger, nullptr)), c.toppings);
    }
}

TEST(OptionEditor, TapTwiceDeselectsAndNestedOptionsAreNotCopiedDeeper) {
    Burger b;
    // The cheese recipe's mayo carries options of its own; the line keeps only two levels.
    b.recipes.known["cheese"].supplies->at(0).product.toppings = {product("deep")};
    OptionEditor e(b.recipes.fetch());
    e.tapProduct(b.burger);
    settle();
    const auto toppings = e.buildSelectedToppings(b.burger, nullptr);
    ASSERT_FALSE(toppings.empty());
    ASSERT_EQ(toppings[0].toppings.size(), 1u);
    // Checked on the product itself because ids() would not show a third level.
    EXPECT_TRUE(toppings[0].toppings[0].toppings.empty());
    e.tapProduct(b.burger);
    EXPECT_TRUE(e.isIdle());
    EXPECT_TRUE(e.selectedToppingIds().empty());
    // Recipes stay cached: choosing again reads nothing more.
    const int reads = b.recipes.reads;
    e.tapProduct(b.burger);
    settle();
    // The cached recipes include bacon, whose read found nothing; if failed lookups were not
    // remembered, the count would rise here.
    EXPECT_EQ(b.recipes.reads, reads);
}

TEST(OptionEditor, DoubleTapAddsDefaultsAtOnceAndMergesInTheCart) {
    Burger b;
    OptionEditor e(b.recipes.fetch());
    CartCubit cart;
    // The first pass has to read the recipes and the second finds them cached. Both must yield
    // equal toppings, or the cart would hold two lines instead of one with quantity 2.
    for (int i = 0; i < 2; ++i) {
        auto added = testsupport::await(e.doubleTapProduct(b.burger));
        ASSERT_TRUE(added);
        cart.addToCart(*added, added->toppings);
        // The editor must be idle again before the next pass; otherwise the second double tap
        // would fall under the selected-product case tested below.
        EXPECT_TRUE(e.isIdle());
    }
    ASSERT_EQ(cart.state().items.size(), 1u);
    EXPECT_EQ(cart.state().items[0]->quantity, 2);
    EXPECT_EQ(ids(cart.state().items[0]->toppings), (std::vector<std::string>{"cheese(mayo)", "bacon"}));

    // On the selected product a double tap keeps the cashier's choices.
    e.tapProduct(b.burger);
    settle();
    e.toggleTopping(b.burger.supplies->at(1));
    auto added = testsupport::await(e.doubleTapProduct(b.burger));
    ASSERT_TRUE(added);
    EXPECT_EQ(ids(added->toppings), std::vector<std::string>{"cheese(mayo)"});

    // A product without options goes in plain.
    auto plain = testsupport::await(e.doubleTapProduct(product("soda", 25)));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->toppings.empty());
}

TEST(OptionEditor, EditingALineKeepsItsNestedOptionsAndUpdatesOrMerges) {
    Burger b;
    OptionEditor e(b.recipes.fetch());
    CartCubit cart;
    // Line 1: defaults; line 2: cheese with chipotle only.
    auto first = testsupport::await(e.doubleTapProduct(b.burger));
    cart.addToCart(*first, first->toppings);
    // Differs from the first line both in its sauce and in having no bacon, so the cart keeps two
    // lines.
    Product cheeseChipotle = b.cheese.copyWith({b.chipotle});
    cart.addToCart(b.burger.copyWith({cheeseChipotle}), {cheeseChipotle});
    ASSERT_EQ(cart.state().items.size(), 2u);

    const CartLine second = cart.state().items[1];
    e.startEditing(second);
    EXPECT_TRUE(e.isEditing());
    EXPECT_EQ(e.selectedToppingIds().ids(), std::vector<std::string>{"cheese"});
    // Checked before the event loop runs, so the chipotle comes from the line itself. The check
    // after settle() shows that the loaded recipe does not replace it with mayo.
    EXPECT_EQ(e.nestedSelections().at("cheese").ids(), std::vector<std::string>{"chipotle"});
    settle();  // recipes load without defaults: the line's nested choice stays
    EXPECT_EQ(e.nestedSelections().at("cheese").ids(), std::vector<std::string>{"chipotle"});
    // Grid taps are ignored while editing.
    e.tapProduct(product("soda"));
    EXPECT_EQ(e.selectedProduct()->id, "burger");
    EXPECT_FALSE(testsupport::await(e.doubleTapProduct(product("soda"))));

    // Update: bacon added -> differs from line 1 still (cheese(chipotle)+bacon).
    e.toggleTopping(b.burger.supplies->at(1));
    settle();
    // The edited line and its new toppings are read from the editor before it is reset, since the
    // reset ends the edit.
    cart.updateToppings(e.editingItem(), e.toppingsForCommit());
    e.reset();
    ASSERT_EQ(cart.state().items.size(), 2u);
    EXPECT_EQ(ids(cart.state().items[1]->toppings), (std::vector<std::string>{"cheese(chipotle)", "bacon"}));

    // Edit again to equal line 1's options: the two lines merge.
    e.startEditing(cart.state().items[1]);
    settle();
    e.toggleNestedOption("cheese", "chipotle");
    e.toggleNestedOption("cheese", "mayo");
    cart.updateToppings(e.editingItem(), e.toppingsForCommit());
    // Ends the edit after the cart has been updated, so it leaves the merged line alone.
    e.cancelCartItemEdit();
    ASSERT_EQ(cart.state().items.size(), 1u);
    EXPECT_EQ(cart.state().items[0]->quantity, 2);
    EXPECT_TRUE(e.isIdle());
    EXPECT_FALSE(e.isEditing());
}

TEST(OptionEditor, EditedLineWithoutCachedRecipeKeepsItsOwnNestedOptions) {
    Burger b;
    b.recipes.hold = true;  // recipes never arrive in this test
    OptionEditor e(b.recipes.fetch());
    CartPosItem item;
    item.product = b.burger;
    Product cheeseChipotle = b.cheese.copyWith({b.chipotle, b.mayo});
    item.toppings = {cheeseChipotle};
    auto line = std::make_shared<const CartPosItem>(item);
    e.startEditing(line);
    e.toggleNestedOption("cheese", "mayo");
    // The line is passed in because no recipe has arrived to list the nested options; they are
    // taken from the line's own cheese. Mayo was switched off, which leaves chipotle.
    EXPECT_EQ(ids(e.buildSelectedToppings(b.burger, line.get())), std::vector<std::string>{"cheese(chipotle)"});
    EXPECT_FALSE(e.canCommit());
}

TEST(OptionEditor, AReadAfterTheEditorIsGoneIsDropped) {
    Burger b;
    b.recipes.hold = true;
    auto e = std::make_unique<OptionEditor>(b.recipes.fetch());
    e->tapProduct(b.burger);
    // This is the `reset` of the `unique_ptr`, which destroys the editor, not the editor's own
    // reset(). The held reads survive it because their completers belong to Recipes.
    e.reset();
    b.recipes.release();
    settle();  // nothing touched a destroyed editor (sanitizers and the test's survival tell)
    SUCCEED();
}

TEST(OptionGroups, GroupsLabelsAndOrder) {
    Product a = product("a"), c = product("c"), d = product("d"), f = product("f");
    Product p =
        product("p", 1, std::vector<Supply>{option(a, false), option(c, false), option(d, false), option(f, false)});
    std::vector<BranchInventory> inv(4);
    inv[0].productId = "a";
    // The spaces around the id are trimmed, so the group key is "salsas".
    inv[0].categoryId = " salsas ";
    inv[1].productId = "c";
    inv[1].categoryId = "cat-x";
    inv[1].active = false;  // the flag does not matter for grouping
    inv[2].productId = "d";
    // A blank id counts as no category and puts the option under `kUncategorized`.
    inv[2].categoryId = "  ";
    inv[3].productId = "f";
    inv[3].categoryId = "zz-unknown";
    std::vector<Category> cats(2);
    cats[0].id = "cat-x";
    cats[0].name = "bebidas";
    // This id does not match the key "salsas". The label is found through the name " Salsas",
    // compared without regard to outer spaces or case, and is returned as written.
    cats[1].id = "cat-s";
    cats[1].name = " Salsas";

    // Keys come out in the order in which the product's supplies first use them; sorting by label
    // is a separate step.
    const OptionGroups g = OptionEditor::groupOptionalToppings(p, &inv);
    EXPECT_EQ(g.keys, (std::vector<std::string>{"salsas", "cat-x", OptionEditor::kUncategorized, "zz-unknown"}));
    struct LabelCase {
        std::string key;
        std::string label;
    } labels[] = {{"salsas", " Salsas"},
                  {"cat-x", "bebidas"},
                  {OptionEditor::kUncategorized, "Otros"},
                  {"zz-unknown", "zz-unknown"}};
    for (const auto& l : labels) EXPECT_EQ(OptionEditor::toppingCategoryLabel(l.key, &cats), l.label);
    EXPECT_EQ(OptionEditor::toppingCategoryLabel("cat-x", nullptr), "cat-x");
    // " Salsas" (a space first) < "Otros" < "bebidas" < "zz-unknown" by character codes.
    const auto sorted = OptionEditor::sortedGroupKeys(g, &cats);
    EXPECT_EQ(sorted, (std::vector<std::string>{"salsas", OptionEditor::kUncategorized, "cat-x", "zz-unknown"}));

    // A null fetch function is enough here, since no product is tapped and no recipe is read.
    OptionEditor e(nullptr);
    EXPECT_EQ(e.shownGroup(sorted), std::optional<std::string>("salsas"));
    e.selectToppingCategory("cat-x");
    EXPECT_EQ(e.shownGroup(sorted), std::optional<std::string>("cat-x"));
    e.selectToppingCategory("gone");
    // A chosen category that is not among the groups falls back to the first one in sorted order.
    EXPECT_EQ(e.shownGroup(sorted), std::optional<std::string>("salsas"));
    EXPECT_EQ(e.shownGroup({}), std::nullopt);

    // Without inventory every option is "Otros".
    const OptionGroups none = OptionEditor::groupOptionalToppings(p, nullptr);
    EXPECT_EQ(none.keys, std::vector<std::string>{OptionEditor::kUncategorized});
    EXPECT_EQ(none.supplies.at(OptionEditor::kUncategorized).size(), 4u);
}

TEST(OptionEditor, ProductWithoutSuppliesCommitsItsOwnToppings) {
    OptionEditor e(nullptr);
    Product p = product("combo", 80);
    p.toppings = {product("extra", 5)};
    e.tapProduct(p);
    // Without supplies there is no recipe to wait for, so the product can be committed right after
    // the tap, and its own toppings go through unchanged.
    EXPECT_TRUE(e.canCommit());
    EXPECT_EQ(ids(e.toppingsForCommit()), std::vector<std::string>{"extra"});
}

}  // namespace
