// The catalogue, category, inventory and stock repositories on the real local store.
#include "cloud/firestore.h"
#include "cloud/value_json.h"
#include "features/catalog/data/firebase_branch_inventory.h"
#include "features/catalog/data/firebase_catalog_repo.h"
#include "features/catalog/data/firebase_category_repo.h"
#include "features/catalog/data/firebase_warehouse_stock_repo.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "platform/log.h"
#include "support/event_loop.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::await;

class CatalogStoreTest : public StoreTest {
protected:
    using StoreTest::put;
    // An overload declared here would hide the base's put, so the using declaration above keeps
    // both. This one parses the text and hands the map to the other.
    void put(const std::string& path, const std::string& json) {
        put(path, cloud::mapFromJson(cloud::Json::parse(json)));
    }
};

std::vector<std::string> idsOf(const std::vector<Product>& products) {
    std::vector<std::string> out;
    for (const auto& p : products) out.push_back(p.id);
    return out;
}

TEST_F(CatalogStoreTest, CatalogueKeepsActiveProductsOfTheThreeKindsOfTheOrganisation) {
    // No "active" field at all: a missing flag counts as active.
    put("products/p1", R"({"id":"p1","orgId":"org","type":"Producto"})");
    // The flag may also be text, and capitals do not matter: "TRUE" passes.
    put("products/p2", R"({"id":"p2","orgId":"org","type":"Paquete","active":"TRUE"})");
    put("products/p3", R"({"id":"p3","orgId":"org","type":"Servicio","active":true})");
    // The next four are all read as switched off: false, the text "false", a word other than true,
    // and the number 0.
    put("products/off1", R"({"id":"off1","orgId":"org","type":"Producto","active":false})");
    put("products/off2", R"({"id":"off2","orgId":"org","type":"Producto","active":"false"})");
    put("products/off3", R"({"id":"off3","orgId":"org","type":"Producto","active":"si"})");
    put("products/off4", R"({"id":"off4","orgId":"org","type":"Producto","active":0})");
    // Three more that drop out, for their kind or owner: no type, a type outside the three, and
    // another organisation.
    put("products/notype", R"({"id":"notype","orgId":"org"})");
    put("products/other", R"({"id":"other","orgId":"org","type":"Insumo"})");
    put("products/foreign", R"({"id":"foreign","orgId":"org-2","type":"Producto"})");
    put("products/noid", R"({"orgId":"org","type":"Producto"})");

    FirebaseCatalogRepo repo(*db);
    auto ids = idsOf(await(repo.fetchProductsByOrgId("org")));
    // Sorted so the check does not depend on the order the store answers in; the empty id comes
    // first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"", "p1", "p2", "p3"}));  // a document without "id" reads with an empty id
}

TEST_F(CatalogStoreTest, OneUnreadableProductFailsTheWholeLoad) {
    put("products/p1", R"({"id":"p1","orgId":"org","type":"Producto"})");
    // The price is text where a number is needed, so this document cannot be read.
    put("products/bad", R"({"id":"bad","orgId":"org","type":"Producto","precio":"25"})");
    FirebaseCatalogRepo repo(*db);
    corvane::log::LogCapture capture;
    try {
        await(repo.fetchProductsByOrgId("org"));
        ADD_FAILURE() << "expected a failure";
    } catch (const std::exception& e) {
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with". The rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Exception: Error fetching products: ", 0), 0u) << e.what();
    }
    // The log names the product that stopped the load.
    EXPECT_TRUE(capture.containsLine("❌ Error parsing product: bad - "));

    // The cubit takes ownership, so it gets a repository of its own; the one above lives on the
    // stack.
    auto own = std::make_unique<FirebaseCatalogRepo>(*db);
    CatalogCubit cubit(std::move(own));
    await(cubit.fetchProductsByOrgId("org"));
    EXPECT_TRUE(cubit.is<CatalogError>());
}

TEST_F(CatalogStoreTest, ReadByIdFallsBackToTheIdFieldAndFillsAMissingId) {
    put("products/doc-a", R"({"orgId":"org","name":"A"})");
    put("products/doc-b", R"({"id":"sku-b","name":"B"})");
    FirebaseCatalogRepo repo(*db);
    auto a = await(repo.fetchProductById("doc-a"));
    ASSERT_TRUE(a.has_value());
    // The document has no "id" field, so its document name is filled in. The list load above
    // differs: there the id stays empty.
    EXPECT_EQ(a->id, "doc-a");
    // No document is named sku-b, so the lookup by name finds nothing and the one by the "id"
    // field finds doc-b.
    auto b = await(repo.fetchProductById("sku-b"));
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->name, "B");
    // Missing under both lookups is an ordinary empty answer, not a failure.
    EXPECT_FALSE(await(repo.fetchProductById("nowhere")).has_value());

    // An id that is not one path segment never reaches another document.
    try {
        // Joined to the collection this would be products/doc-a/x/y, four segments, which is the
        // form of a document in a nested collection. It therefore has to fail.
        await(repo.fetchProductById("doc-a/x/y"));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Exception: Error fetching product doc-a/x/y: ", 0), 0u) << e.what();
    }
}

TEST_F(CatalogStoreTest, CategoriesOfABranch) {
    // The organisation is stored with spaces while the categories carry "org", so they match only
    // once it is trimmed.
    put("branches/suc", R"({"id":"suc","orgId":" org "})");
    // Blank after trimming, so this branch has no organisation to search by.
    put("branches/lonely", R"({"id":"lonely","orgId":"  "})");
    // No branchId means the category is for every branch of the organisation. It has no stored id
    // either, so it is listed under its document name.
    put("categories/c-all", R"({"name":"Todas","orgId":"org"})");
    // A branchId of spaces counts as none, so this one is for every branch too.
    put("categories/c-empty", R"({"id":"c-empty","name":"Vacía","orgId":"org","branchId":"  "})");
    put("categories/c-mine", R"({"id":"c-mine","name":"Mía","orgId":"org","branchId":" suc "})");
    put("categories/c-other", R"({"id":"c-other","name":"Otra","orgId":"org","branchId":"suc-2"})");
    // Of the three flags below, the texts "false" and "yes" switch a category off and "TRUE"
    // leaves it on.
    put("categories/c-off", R"({"id":"c-off","orgId":"org","active":"false"})");
    put("categories/c-word", R"({"id":"c-word","orgId":"org","active":"yes"})");
    put("categories/c-caps", R"({"id":"c-caps","orgId":"org","active":"TRUE"})");
    put("categories/l-1", R"({"id":"l-1","orgId":"x","branchId":"lonely"})");
    put("categories/l-2", R"({"id":"l-2","orgId":"x","branchId":"lonely","active":false})");
    // Given as a map because JSON text has no timestamp type.
    put("categories/ts",
        cloud::Map{{"id", "ts"}, {"orgId", "y"}, {"branchId", "ghost"}, {"timestamp", cloud::Timestamp{5}}});

    FirebaseCategoryRepo repo(*db);
    auto names = [&](const std::string& branch) {
        std::vector<std::string> out;
        for (const auto& c : await(repo.fetchCategoriesByBranchId(branch))) out.push_back(c.id);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> mine{"c-all", "c-caps", "c-empty", "c-mine"};
    EXPECT_EQ(names("suc"), mine);
    // The argument is trimmed as well, so both spellings give the same list.
    EXPECT_EQ(names("  suc "), mine);
    // Without an organisation the categories are found by branchId alone: l-1 is listed although
    // it belongs to x, and l-2 is inactive.
    EXPECT_EQ(names("lonely"), (std::vector<std::string>{"l-1"}));
    const auto ghost = await(repo.fetchCategoriesByBranchId("ghost"));  // no branch document
    ASSERT_EQ(ghost.size(), 1u);
    // A cloud timestamp is read as absent here and does not fail the category.
    EXPECT_FALSE(ghost[0].timestamp.has_value());
    EXPECT_EQ(ghost[0].name, "Sin nombre");

    // A name that is a number makes the category unreadable, and one such category fails the whole
    // list.
    put("categories/c-bad", R"({"id":"c-bad","orgId":"org","name":5})");
    try {
        await(repo.fetchCategoriesByBranchId("suc"));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Exception: Error fetching categories: ", 0), 0u);
    }
}

TEST_F(CatalogStoreTest, InventoryRepositoryOperations) {
    put("branchInventory/suc_p1", R"({"id":"suc_p1","branchId":"suc","productId":"p1","price":12.0,"stock":3.0})");
    put("branchInventory/noid", R"({"branchId":"suc","productId":"p2","active":false})");
    put("branchInventory/x_p1", R"({"id":"x_p1","branchId":"x","productId":"p1"})");
    FirebaseBranchInventoryRepo repo(*db);

    auto rows = await(repo.fetchBranchInventory("suc"));
    // suc_p1 and noid. The repository gives inactive rows too, leaving that choice to the cubit,
    // and x_p1 belongs to another branch.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(await(repo.fetchBranchInventoryById("suc", "p1")).price, std::optional<double>(12.0));
    try {
        await(repo.fetchBranchInventoryById("suc", "p9"));
        ADD_FAILURE();
    } catch (const BranchInventoryNotFound& e) {  // told by its type
        // The inner message is wrapped by the outer one, so "Exception: " appears twice.
        EXPECT_EQ(std::string(e.what()),
                  "Exception: Error fetching branch inventory by ID: Exception: Branch inventory not found");
    }

    // An update with a row without price keeps the stored price; adding merges into an existing document.
    BranchInventory r = await(repo.fetchBranchInventoryById("suc", "p1"));
    // The writer leaves an absent price out of the map, so the update has no price to overwrite
    // the stored 12.0 with.
    r.price.reset();
    r.active = false;
    await(repo.updateBranchInventory(r));
    auto stored = await(db->doc("branchInventory/suc_p1").get()).data();
    EXPECT_EQ(stored.get("price"), cloud::Value(12.0));
    EXPECT_EQ(stored.get("active"), cloud::Value(false));
    // The seeded row had no "updatedAt"; the update writes one as a cloud timestamp.
    EXPECT_TRUE(stored.get("updatedAt").isTimestamp());

    BranchInventory fresh;
    fresh.id = "suc_p3";
    fresh.branchId = "suc";
    fresh.productId = "p3";
    await(repo.addBranchInventory(fresh));
    EXPECT_TRUE(await(db->doc("branchInventory/suc_p3").get()).exists());

    BranchInventory missing = fresh;
    // Nothing is stored under this id. An update needs an existing document, while the add above
    // created one.
    missing.id = "suc_p404";
    try {
        await(repo.updateBranchInventory(missing));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Exception: Error updating branch inventory: ", 0), 0u) << e.what();
    }

    put("branchInventory/bad", R"({"branchId":"suc","productId":"p5","price":"12"})");
    BranchInventoryCubit cubit(repo);
    await(cubit.fetchBranchInventory("suc"));
    EXPECT_TRUE(cubit.is<BranchInventoryError>());
}

TEST_F(CatalogStoreTest, AvailabilitySwitchWritesTheComposedDocumentOnly) {
    // The row has no stored "id": the switch still finds its document by branch and product.
    put("branchInventory/suc_p2", R"({"branchId":"suc","productId":"p2","active":false,"price":9.0})");
    FirebaseBranchInventoryRepo repo(*db);
    BranchInventoryCubit cubit(repo);
    await(cubit.fetchBranchInventory("suc"));
    // Read before the switch. The seed names no "updatedAt", so the comparison below fails if the
    // switch adds one.
    const auto before = await(db->doc("branchInventory/suc_p2").get()).data();

    // Shown as unavailable, so true is written. The document name is branch, underscore, product:
    // suc_p2.
    await(cubit.toggleProductAvailability("p2", false));
    const auto after = await(db->doc("branchInventory/suc_p2").get()).data();
    EXPECT_EQ(after.get("active"), cloud::Value(true));
    EXPECT_EQ(after.get("updatedAt"), before.get("updatedAt"));  // not touched
    EXPECT_EQ(after.get("price"), cloud::Value(9.0));
    EXPECT_TRUE(cubit.as<BranchInventoryLoaded>()->inventory.at(0).active);

    // A row whose composed document does not exist: the database's failure reaches the caller.
    put("branchInventory/odd", R"({"id":"odd","branchId":"suc","productId":"p7"})");
    // Loads the p7 row into the state; without a loaded row the switch would do nothing and no
    // failure would show.
    await(cubit.fetchBranchInventory("suc"));
    // The switch goes to suc_p7, but the row lives in a document named odd, so the update finds
    // nothing.
    EXPECT_THROW(await(cubit.toggleProductAvailability("p7", true)), cloud::Exception);
}

TEST_F(CatalogStoreTest, WarehouseStockLookup) {
    put("warehouse-stock/alm_p1", R"({"id":"alm_p1","warehouseId":"alm","productId":"p1","branchId":"suc",
        "state":{"unrestricted":5,"qualityInspection":1.5},"updatedAt":"2025-03-01T13:45:00.000"})");
    // Quantities outside "state" are a readable form, so the timestamp alone makes this document
    // fail.
    put("warehouse-stock/alm_p2",
        cloud::Map{{"id", "alm_p2"}, {"unrestricted", 3.0}, {"updatedAt", cloud::Timestamp{1740836700000000}}});
    FirebaseWarehouseStockRepo repo(*db);
    corvane::log::LogCapture capture;

    // The product comes first in the call and the warehouse first in the document name: ("p1",
    // "alm") reads alm_p1. Both are strings, so swapped arguments would still compile.
    auto found = await(repo.fetchStockByWarehouseAndProduct("p1", "alm"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->unrestricted, 5.0);
    EXPECT_TRUE(capture.containsLine("📦 [WarehouseStock] Consultando stock docId=alm_p1 (warehouse=alm, product=p1)"));
    // The total adds the stored quantities, 5 + 1.5 = 6.5, and a whole number is printed with one
    // decimal.
    EXPECT_TRUE(capture.containsLine("✅ [WarehouseStock] Stock encontrado docId=alm_p1 unrestricted=5.0 total=6.5"));

    EXPECT_FALSE(await(repo.fetchStockByWarehouseAndProduct("p9", "alm")).has_value());
    EXPECT_TRUE(capture.containsLine("⚠️ [WarehouseStock] No encontrado docId=alm_p9"));

    // A cloud timestamp in "updatedAt" cannot be read: logged, and nothing is given.
    EXPECT_FALSE(await(repo.fetchStockByWarehouseAndProduct("p2", "alm")).has_value());
    EXPECT_TRUE(capture.containsLine("🚨 [WarehouseStock] Error consultando stock: "));
}

}  // namespace
