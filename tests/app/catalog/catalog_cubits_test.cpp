// The catalogue, category and inventory state holders over scripted repositories: state sequences, the
// read-through cache, and the availability switch.
#include "common/app_exception.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "platform/log.h"
#include "support/entity_builders.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using testsupport::await;

using testsupport::build::product;

// Answers from memory. The cubit takes ownership of it, so a test keeps a raw pointer to change
// the script and read the counters while the cubit is alive.
class ScriptedCatalogRepo : public CatalogRepo {
public:
    std::vector<Product> catalogue;
    bool failLoad = false;
    std::map<std::string, std::optional<Product>> byId;  // ids absent here fail the read
    std::map<std::string, int> reads;

    QCoro::Task<std::vector<Product>> fetchProductsByOrgId(std::string) override {
        // The co_return below makes this a coroutine, so the throw reaches whoever awaits the
        // task.
        if (failLoad) throw AppException("Error fetching products: boom");
        co_return catalogue;
    }
    QCoro::Task<std::optional<Product>> fetchProductById(std::string id) override {
        // Counted before the lookup, so a read that throws counts too. The cache test relies on
        // this when it expects two reads of "flaky".
        ++reads[id];
        auto it = byId.find(id);
        if (it == byId.end()) throw AppException("Error fetching product " + id + ": unavailable");
        co_return it->second;
    }
};

// Notes the index of each state emitted after construction; the state held at that moment is not
// reported. The listener captures this, so a recorder has to stay where it was built.
template <typename State>
struct Recorder {
    template <typename C>
    explicit Recorder(C& cubit) : sub(cubit.listen([this](const State& s) { states.push_back(s.index()); })) {}
    std::vector<std::size_t> states;
    // Declared last on purpose: states exists before the listener can run, and is still there
    // while the subscription is being destroyed.
    viewkit::Subscription sub;
};

TEST(CatalogCubitTest, LoadGoesThroughLoadingToLoadedOrError) {
    auto repo = std::make_unique<ScriptedCatalogRepo>();
    // Moving a unique_ptr keeps the object's address, so r goes on pointing at the repository
    // inside the cubit.
    auto* r = repo.get();
    r->catalogue = {product("a"), product("b")};
    CatalogCubit cubit(std::move(repo));
    EXPECT_TRUE(cubit.is<CatalogInitial>());
    Recorder<CatalogState> rec(cubit);

    await(cubit.fetchProductsByOrgId("org"));
    ASSERT_TRUE(cubit.is<CatalogLoaded>());
    EXPECT_EQ(cubit.as<CatalogLoaded>()->products.size(), 2u);

    r->failLoad = true;
    await(cubit.fetchProductsByOrgId("org"));
    EXPECT_TRUE(cubit.is<CatalogError>());
    // Index 1 is loading, 2 loaded, 3 error. The second load passes through loading again before
    // it fails, which gives 1, 2, 1, 3.
    EXPECT_EQ(rec.states, (std::vector<std::size_t>{1, 2, 1, 3}));
}

TEST(CatalogCubitTest, RecipeCacheRemembersProductsAndAbsences) {
    auto repo = std::make_unique<ScriptedCatalogRepo>();
    auto* r = repo.get();
    r->byId["papas"] = product("papas");
    // A key that holds nullopt is a successful read that finds nothing. A key left out, like
    // "flaky" below, is a read that throws.
    r->byId["ghost"] = std::nullopt;
    CatalogCubit cubit(std::move(repo));
    Recorder<CatalogState> rec(cubit);

    EXPECT_EQ(await(cubit.fetchProductRecipe("papas"))->id, "papas");
    EXPECT_EQ(await(cubit.fetchProductRecipe("papas"))->id, "papas");
    EXPECT_FALSE(await(cubit.fetchProductRecipe("ghost")).has_value());
    EXPECT_FALSE(await(cubit.fetchProductRecipe("ghost")).has_value());
    EXPECT_EQ(r->reads["papas"], 1);
    EXPECT_EQ(r->reads["ghost"], 1);  // a missing product is not asked for again

    // A failed read gives nothing and is not cached.
    EXPECT_FALSE(await(cubit.fetchProductRecipe("flaky")).has_value());
    r->byId["flaky"] = product("flaky");
    EXPECT_EQ(await(cubit.fetchProductRecipe("flaky"))->id, "flaky");
    // One failed read and one good one. Had the failure been kept as an absence, the second
    // request would have given nothing and the count would be 1.
    EXPECT_EQ(r->reads["flaky"], 2);
    EXPECT_TRUE(rec.states.empty());  // reads by id emit nothing

    // A catalogue load empties the cache, also when it fails.
    r->failLoad = true;
    await(cubit.fetchProductsByOrgId("org"));
    await(cubit.fetchProductRecipe("papas"));
    await(cubit.fetchProductRecipe("ghost"));
    // One read before the load and one after it make 2, so both the product and the remembered
    // absence were dropped.
    EXPECT_EQ(r->reads["papas"], 2);
    EXPECT_EQ(r->reads["ghost"], 2);
}

class ScriptedCategoryRepo : public CategoryRepo {
public:
    bool fail = false;
    QCoro::Task<std::vector<Category>> fetchCategoriesByBranchId(std::string) override {
        if (fail) throw AppException("Error fetching categories: boom");
        Category c;
        c.id = "c";
        co_return std::vector<Category>{c};
    }
};

TEST(CategoryCubitTest, StatesAndConsoleLines) {
    // The cubit works on this very object, as the later change of fail shows, so it is declared
    // first and outlives the cubit.
    ScriptedCategoryRepo repo;
    CategoryCubit cubit(repo);
    Recorder<CategoryStates> rec(cubit);
    corvane::log::LogCapture capture;

    await(cubit.fetchCategoriesByBranchId(" suc "));
    ASSERT_TRUE(cubit.is<CategoriesLoaded>());
    EXPECT_EQ(cubit.as<CategoriesLoaded>()->categories.size(), 1u);
    // The id is logged as it was given: the second space after the colon is the leading space of "
    // suc ", and the line ends with its trailing one.
    EXPECT_TRUE(capture.containsLine("🔵 Cargando categorías para branchId:  suc "));

    repo.fail = true;
    await(cubit.fetchCategoriesByBranchId(" suc "));
    EXPECT_TRUE(cubit.is<CategoryError>());
    EXPECT_TRUE(capture.containsLine(
        "🔴 Error fetching categories for branchId:  suc : Exception: Error fetching categories: boom"));
    // The same numbering as for the catalogue: loading and loaded, then loading and error.
    EXPECT_EQ(rec.states, (std::vector<std::size_t>{1, 2, 1, 3}));
}

// Declared ahead because the scripted repository answers with it. The default id stands here
// alone, since C++ does not allow the definition to repeat it.
BranchInventory row(std::string productId, bool active, std::string id = "");

class ScriptedInventoryRepo : public BranchInventoryRepo {
public:
    std::vector<BranchInventory> rows;
    bool failLoad = false;
    bool failWrite = false;
    // Holds only the writes that went through; with failWrite set, updateAvailability throws
    // before it adds anything.
    std::vector<std::tuple<std::string, std::string, bool>> writes;

    QCoro::Task<std::vector<BranchInventory>> fetchBranchInventory(std::string) override {
        if (failLoad) throw AppException("Error fetching branch inventory: boom");
        co_return rows;
    }
    std::function<void()> byIdFails;  // throws instead of answering
    QCoro::Task<BranchInventory> fetchBranchInventoryById(std::string, std::string) override {
        // An empty function means the read succeeds. The row given then is the same for whichever
        // ids were asked.
        if (byIdFails) byIdFails();
        co_return row("p1", true, "suc_p1");
    }
    QCoro::Task<void> addBranchInventory(BranchInventory) override { co_return; }
    QCoro::Task<void> updateBranchInventory(BranchInventory) override { co_return; }
    QCoro::Task<void> updateAvailability(std::string branchId, std::string productId, bool active) override {
        if (failWrite) throw std::runtime_error("[cloud_firestore/not-found] No document to update");
        writes.emplace_back(branchId, productId, active);
        co_return;
    }
};

BranchInventory row(std::string productId, bool active, std::string id) {
    BranchInventory r;
    r.id = std::move(id);
    r.branchId = "suc";
    r.productId = std::move(productId);
    r.active = active;
    return r;
}

// "No row" is told by its type: a failure of the store whose text reads alike goes up, never taken for none.
TEST(BranchInventoryRepoTest, NoRowIsToldByItsType) {
    // An empty fails leaves byIdFails empty too, so the first case takes the path that answers
    // with a row.
    const struct {
        const char* name;
        std::function<void()> fails;
        const char* outcome;  // "row", "none" or "failure"
    } cases[] = {
        {"a row", nullptr, "row"},
        {"no row",
         [] {
             throw BranchInventoryNotFound(
                 "Error fetching branch inventory by ID: Exception: Branch inventory not found");
         },
         "none"},
        {"the store failed, naming the same words",
         [] {
             throw AppException(
                 "Error fetching branch inventory by ID: [unavailable] Branch inventory not found in the replica");
         },
         "failure"},
        {"another failure", [] { throw std::runtime_error("sin red"); }, "failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInventoryRepo repo;
        repo.byIdFails = c.fails;
        std::string outcome;
        try {
            // The scripted class does not override findBranchInventory, so this runs the inherited
            // one on top of the scripted read by id. The optional it gives is true for a row and
            // false for none.
            outcome = await(repo.findBranchInventory("suc", "p1")) ? "row" : "none";
        } catch (const std::exception&) {
            // Two of the four cases end here: the AppException whose text resembles a missing row,
            // and the plain runtime_error.
            outcome = "failure";
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST(BranchInventoryCubitTest, LoadAndActiveRows) {
    ScriptedInventoryRepo repo;
    repo.rows = {row("a", true), row("b", false), row("c", true)};
    BranchInventoryCubit cubit(repo);
    // With nothing loaded the list is empty; asking early is not an error.
    EXPECT_TRUE(cubit.activeInventory().empty());
    await(cubit.fetchBranchInventory("suc"));
    // Rows a and c pass, b is switched off, and the order of the repository is kept.
    const auto active = cubit.activeInventory();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].productId, "a");
    EXPECT_EQ(active[1].productId, "c");

    repo.failLoad = true;
    await(cubit.fetchBranchInventory("suc"));
    EXPECT_TRUE(cubit.is<BranchInventoryError>());
    // The rows of the earlier load are not offered once the state is the error.
    EXPECT_TRUE(cubit.activeInventory().empty());
}

TEST(BranchInventoryCubitTest, SwitchWritesTheOppositeOfTheShownAvailability) {
    ScriptedInventoryRepo repo;
    // Product b has two rows, at positions 1 and 2, to show which of them the switch changes.
    repo.rows = {row("a", false), row("b", true), row("b", true, "second")};
    BranchInventoryCubit cubit(repo);
    await(cubit.fetchBranchInventory("suc"));
    // A copy, because the switches below replace the state it is read from.
    const std::vector<BranchInventory> before = cubit.as<BranchInventoryLoaded>()->inventory;
    // Attached after the load, so it holds only what the switches emit.
    Recorder<BranchInventoryState> rec(cubit);

    // Shown as available: false is written even though the stored flag already is false.
    await(cubit.toggleProductAvailability("a", true));
    ASSERT_EQ(repo.writes.size(), 1u);
    EXPECT_EQ(repo.writes[0], std::make_tuple(std::string("suc"), std::string("a"), false));
    std::vector<BranchInventory> expected = before;
    EXPECT_EQ(cubit.as<BranchInventoryLoaded>()->inventory, expected);

    // Only the first row of a product changes in the state.
    await(cubit.toggleProductAvailability("b", true));
    // Position 1 is the first row of b; the row with id "second" at position 2 stays active.
    expected[1].active = false;
    EXPECT_EQ(cubit.as<BranchInventoryLoaded>()->inventory, expected);
    EXPECT_TRUE(cubit.as<BranchInventoryLoaded>()->inventory[2].active);
    // One loaded state per switch and no loading state between them. The first switch emits as
    // well, although its list came out equal to the one before.
    EXPECT_EQ(rec.states, (std::vector<std::size_t>{2, 2}));
}

TEST(BranchInventoryCubitTest, SwitchDoesNothingWithoutALoadedRowAndRaisesAFailedWrite) {
    ScriptedInventoryRepo repo;
    repo.rows = {row("a", true)};
    BranchInventoryCubit cubit(repo);
    Recorder<BranchInventoryState> rec(cubit);
    await(cubit.toggleProductAvailability("a", true));  // not loaded yet
    EXPECT_TRUE(repo.writes.empty());
    EXPECT_TRUE(rec.states.empty());

    await(cubit.fetchBranchInventory("suc"));
    // Drops what the load emitted, so the checks below see the switch alone.
    rec.states.clear();
    await(cubit.toggleProductAvailability("zzz", true));  // no row
    EXPECT_TRUE(repo.writes.empty());
    EXPECT_TRUE(rec.states.empty());

    repo.failWrite = true;
    // A failed write goes up to the caller and does not become an error state. Nothing is emitted
    // and the row still shows as active, which matches what the store holds.
    EXPECT_THROW(await(cubit.toggleProductAvailability("a", true)), std::runtime_error);
    EXPECT_TRUE(rec.states.empty());
    EXPECT_TRUE(cubit.as<BranchInventoryLoaded>()->inventory[0].active);
}

}  // namespace
