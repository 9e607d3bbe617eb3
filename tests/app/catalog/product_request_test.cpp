// Product requests: the reader's rules, the round trip, and the state holder's list, create and deliver
// on the real local store.
#include "app/organization/faulty_backend.h"
#include "features/catalog/data/firebase_branch_inventory.h"
#include "features/catalog/data/firebase_product_request_repo.h"
#include "features/catalog/presentation/cubits/cart_kiosk_cubit.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/catalog/presentation/cubits/restaurant_cubit.h"
#include "support/event_loop.h"
#include "support/store_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// Takes raw values so a test can pass the wrong type. Without a second argument the quantity is
// null.
Map item(Value requested, Value quantity = Value()) {
    return Map{{"productId", "p1"},
               {"productName", "Pan"},
               {"requestedQuantity", std::move(requested)},
               {"quantity", std::move(quantity)},
               {"unitPrice", 3.5}};
}

TEST(ProductRequestEntity, ReadingRules) {
    EXPECT_EQ(ProductRequest::fromJson(Map{{"status", "approved"}}).status, RequestStatus::approved);
    // Only the exact lower-case name was accepted above. Other capitals, a number or null give
    // pending and no failure.
    for (const Value& v : {Value("APPROVED"), Value(2), Value()})
        EXPECT_EQ(ProductRequest::fromJson(Map{{"status", v}}).status, RequestStatus::pending) << v.toDisplayString();
    const ProductRequest bare = ProductRequest::fromJson(Map{});
    EXPECT_EQ(bare.branchName, "Sucursal");
    EXPECT_EQ(bare.requestedByName, "Usuario");
    EXPECT_TRUE(bare.items.empty());
    // With no requested quantity the plain quantity, 4, takes its place.
    EXPECT_EQ(ProductRequest::fromJson(Map{{"items", List{item(Value(), 4)}}}).items[0].requestedQuantity, 4.0);
    EXPECT_EQ(ProductRequest::fromJson(Map{{"items", List{item(Value())}}}).items[0].unit, "Unidad");
    // Text is not converted to a number, and one bad item fails the whole request.
    EXPECT_THROW(ProductRequest::fromJson(Map{{"items", List{item("4")}}}), std::exception);
    EXPECT_THROW(ProductRequest::fromJson(Map{{"deliveredAt", 5}}), std::exception);
    // Times may be stored as cloud timestamps and read back to the same instant, even though the
    // writer below uses text.
    const cloud::Timestamp at = cloud::Timestamp::fromMillis(1741186020000);
    EXPECT_EQ(ProductRequest::fromJson(Map{{"approvedAt", at}}).approvedAt->toTimestamp(), at);
}

TEST(ProductRequestEntity, WritesEveryKeyAndReadsBackTheSame) {
    ProductRequest r;
    r.id = "1741186020000";
    r.orgId = "org-demo";
    r.branchId = "suc-centro";
    r.requestedByUserId = "u1";
    r.requestedByName = "Ana";
    r.timestamp = corvane::DateTime::fromTimestamp(cloud::Timestamp::fromMillis(1741186020000));
    r.notes = "urgente";
    ProductRequestItem i;
    i.productId = "p1";
    i.productName = "Pan";
    i.requestedQuantity = 3;
    i.requestedStock = 3;
    i.unitPrice = 3.5;
    i.unit = "pieza";
    r.items = {i};
    // 3 pieces at 3.5 make 10.5. The amount is set by hand here, not derived from the items.
    r.totalAmount = 10.5;
    const Map json = r.toJson();
    // Fields left unset, such as the rejection reason and the delivery time, still have their
    // keys, and the order of the keys counts.
    EXPECT_EQ(json.keys(),
              (std::vector<std::string>{"id", "orgId", "branchId", "branchName", "requestedByUserId", "requestedByName",
                                        "items", "status", "rejectionReason", "approvedByUserId", "approvedByName",
                                        "shippedByUserId", "shippedByName", "timestamp", "approvedAt", "shippedAt",
                                        "deliveredAt", "notes", "totalAmount"}));
    EXPECT_TRUE(json.get("timestamp").isString());
    EXPECT_EQ(ProductRequest::fromJson(json), r);
}

class ProductRequests : public StoreTest {
protected:
    // The base comes first because it provides db. The repositories work on db and the cubit on
    // both repositories, so the order here is fixed.
    void SetUp() override {
        StoreTest::SetUp();
        requests_ = std::make_unique<FirebaseProductRequestRepo>(*db);
        inventory_ = std::make_unique<FirebaseBranchInventoryRepo>(*db);
        cubit_ = std::make_unique<ProductRequestCubit>(*requests_, *inventory_);
    }
    // Puts a backend that can be told to fail in front of the store. The fixture keeps a handle to
    // it so a test can switch failures on and off.
    std::shared_ptr<cloud::DocumentBackend> backendOver(std::shared_ptr<localcloud::SqliteDocumentStore> s) override {
        backend = std::make_shared<FaultyBackend>(std::move(s));
        return backend;
    }
    // Stores an approved request with one item per pair of product and price, two units each, and
    // returns the same request for the cubit to deliver.
    ProductRequest approved(const std::string& id, std::vector<std::pair<std::string, double>> prices) {
        ProductRequest r;
        r.id = id;
        r.branchId = "suc-centro";
        r.status = RequestStatus::approved;
        r.approvedByName = "Almacén";
        for (const auto& [product, price] : prices) {
            ProductRequestItem i;
            i.productId = product;
            i.productName = product;
            i.requestedQuantity = 2;
            i.unitPrice = price;
            r.items.push_back(i);
        }
        // Written straight to the store, past the backend that can fail.
        store->bulkSet({{"productRequests/" + id, r.toJson()}});
        return r;
    }

    // Declared before the cubit that uses them, so they are destroyed after it.
    std::unique_ptr<FirebaseProductRequestRepo> requests_;
    std::unique_ptr<FirebaseBranchInventoryRepo> inventory_;
    std::unique_ptr<ProductRequestCubit> cubit_;
    std::shared_ptr<FaultyBackend> backend;
};

TEST_F(ProductRequests, DeliveryWritesPricesOnlyAndCreatesMissingRows) {
    store->bulkSet({{"branchInventory/suc-centro_p1", Map{{"id", "suc-centro_p1"},
                                                          {"branchId", "suc-centro"},
                                                          {"productId", "p1"},
                                                          {"active", false},
                                                          {"price", 1.0},
                                                          {"stock", 7.0},
                                                          {"categoryId", "c1"}}}});
    // p1 has a row already and p2 has none, so one delivery covers both paths.
    const ProductRequest r = approved("r1", {{"p1", 12.5}, {"p2", 4.0}});
    testsupport::await(cubit_->deliverProductRequest(r));
    ASSERT_TRUE(cubit_->is<ProductRequestUpdated>());
    const Map row1 = *store->get("branchInventory/suc-centro_p1");
    EXPECT_EQ(row1.get("price").toDouble(), 12.5);
    EXPECT_FALSE(row1.get("active").asBool());  // the branch's switch stays off
    // The two units requested are not added: delivery leaves the stock at 7.
    EXPECT_EQ(row1.get("stock").toDouble(), 7.0);
    EXPECT_EQ(row1.get("categoryId").asString(), "c1");
    EXPECT_TRUE(row1.get("updatedAt").isTimestamp());
    const Map row2 = *store->get("branchInventory/suc-centro_p2");
    // A row made by the delivery starts switched on, with the price of the item and no stock.
    EXPECT_TRUE(row2.get("active").asBool());
    EXPECT_EQ(row2.get("price").toDouble(), 4.0);
    EXPECT_TRUE(row2.get("stock").isNull());
    const Map stored = *store->get("productRequests/r1");
    EXPECT_EQ(stored.get("status").asString(), "delivered");
    // The delivery time is written as text, like the other times of a request.
    EXPECT_TRUE(stored.get("deliveredAt").isString());
    EXPECT_EQ(stored.get("approvedByName").asString(), "Almacén");
}

// Each kind of stored row for the delivered product: what the delivery ends in and the rows afterwards. A
// row that cannot be used is replaced by one under the standard id; a store that cannot be read stops the
// delivery, so the request stays approved to be received again.
TEST_F(ProductRequests, DeliveryGetsPastARowThatCannotBeUsedButNotPastAnOutage) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Map>> rows;
        bool outage;
        bool delivered;
        std::map<std::string, double> pricesAfter;  // branchInventory rows of the product -> price
    };
    const Map base{{"branchId", "suc-centro"}, {"productId", "p1"}, {"active", false}, {"price", 1.0}, {"stock", 7.0}};
    // Copies the base row and sets the extra fields over it, so a case can add an id or spoil the
    // price. The base has no "id" of its own.
    auto with = [&](std::initializer_list<std::pair<const char*, cloud::Value>> extra) {
        Map m = base;
        for (const auto& [k, v] : extra) m.set(k, v);
        return m;
    };
    // In the two legacy cases the old row keeps its price of 1.0 and a second row with 12.5
    // appears under the standard id. The unreadable row already has the standard name, so it is
    // replaced in place and one row remains.
    const std::vector<Case> cases{
        {"row with id", {{"suc-centro_p1", with({{"id", "suc-centro_p1"}})}}, false, true, {{"suc-centro_p1", 12.5}}},
        {"no row", {}, false, true, {{"suc-centro_p1", 12.5}}},
        {"row without stored id", {{"legacy-7", base}}, false, true, {{"legacy-7", 1.0}, {"suc-centro_p1", 12.5}}},
        {"id naming another document",
         {{"legacy-8", with({{"id", "gone-8"}})}},
         false,
         true,
         {{"legacy-8", 1.0}, {"suc-centro_p1", 12.5}}},
        {"unreadable row",
         {{"suc-centro_p1", with({{"id", "suc-centro_p1"}, {"price", "doce"}})}},
         false,
         true,
         {{"suc-centro_p1", 12.5}}},
        {"outage", {{"suc-centro_p1", with({{"id", "suc-centro_p1"}})}}, true, false, {{"suc-centro_p1", 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest prepares the fixture once per test, so each case tears it down and sets it up
        // again to begin with an empty store.
        TearDown();
        SetUp();
        for (const auto& [id, row] : c.rows) store->bulkSet({{"branchInventory/" + id, row}});
        const ProductRequest r = approved("r1", {{"p1", 12.5}});
        // Only queries fail, which breaks the search for the product's row. The request and the
        // rows were stored before this point.
        backend->failQueries = c.outage ? std::optional<std::string>("unavailable") : std::nullopt;
        testsupport::await(cubit_->deliverProductRequest(r));
        backend->failQueries.reset();
        EXPECT_EQ(cubit_->is<ProductRequestUpdated>(), c.delivered);
        ASSERT_TRUE(store->get("productRequests/r1").has_value());
        // In the outage case the request has to stay approved, or it could not be received again.
        EXPECT_EQ(store->get("productRequests/r1")->get("status").asString(), c.delivered ? "delivered" : "approved");
        std::map<std::string, double> prices;
        cloud::QuerySpec q;
        q.collectionPath = "branchInventory";
        // Collects the whole collection, so a surplus row fails the comparison as surely as a
        // wrong price.
        for (const auto& d : store->query(q)) {
            const cloud::Value& price = d.data().get("price");
            // A price that is not a number becomes -1, which no case expects, so an unreadable row
            // left behind is noticed.
            prices[d.id()] = price.isNumber() ? price.toDouble() : -1;
        }
        EXPECT_EQ(prices, c.pricesAfter);
        const std::optional<Map> standard = store->get("branchInventory/suc-centro_p1");
        if (c.delivered) {
            ASSERT_TRUE(standard.has_value());
            EXPECT_EQ(standard->get("id").asString(), "suc-centro_p1");
            EXPECT_EQ(standard->get("productId").asString(), "p1");
        }
        // A row that was usable keeps its stock and its switch.
        if (std::string(c.name) == "row with id") {
            ASSERT_TRUE(standard.has_value());
            EXPECT_EQ(standard->get("stock").toDouble(), 7.0);
            EXPECT_FALSE(standard->get("active").asBool());
        }
    }
}

TEST_F(ProductRequests, DeliveryOfAMissingRequestFailsAfterThePrices) {
    ProductRequest r = approved("r2", {{"p1", 9.0}});
    // Removes the stored request while r keeps its copy in memory, so the delivery begins normally
    // and fails when it updates the request.
    testsupport::await(db->doc("productRequests/r2").remove());
    testsupport::await(cubit_->deliverProductRequest(r));
    const auto* error = cubit_->as<ProductRequestError>();
    ASSERT_NE(error, nullptr);
    // Two layers show in the text: the cubit's own words, then the message of the repository.
    EXPECT_EQ(error->message.rfind("Failed to deliver product request: Exception: Error updating product request: ", 0),
              0u)
        << error->message;
    // Prices are written before the request is marked and are not taken back when that last step
    // fails, so 9.0 stays.
    EXPECT_EQ(store->get("branchInventory/suc-centro_p1")->get("price").toDouble(), 9.0);
}

TEST_F(ProductRequests, ListNewestFirstAndCreateOnlyOnce) {
    ProductRequest a;
    a.id = "100";
    a.branchId = "suc-centro";
    a.timestamp = corvane::DateTime::fromTimestamp(cloud::Timestamp::fromMillis(1000));
    ProductRequest b = a;
    b.id = "200";
    b.timestamp = corvane::DateTime::fromTimestamp(cloud::Timestamp::fromMillis(2000));
    testsupport::await(cubit_->createProductRequest(a));
    EXPECT_TRUE(cubit_->is<ProductRequestCreated>());
    testsupport::await(cubit_->createProductRequest(b));
    // Same id as the first request but different notes, as when two terminals pick the same id.
    ProductRequest clash = a;
    clash.notes = "otra terminal";
    testsupport::await(cubit_->createProductRequest(clash));
    ASSERT_TRUE(cubit_->is<ProductRequestError>());
    // The refused request had notes and the stored one has none, so this tells which of the two is
    // in the store.
    EXPECT_FALSE(store->get("productRequests/100")->get("notes").isString());  // the first one stands
    testsupport::await(cubit_->fetchProductRequestsByBranchId("suc-centro"));
    const auto* loaded = cubit_->as<ProductRequestLoaded>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->requests.size(), 2u);
    // Request 200 carries the later time, 2000 ms against 1000 ms, so it leads although it was
    // created second.
    EXPECT_EQ(loaded->requests[0].id, "200");

    // Put straight into the store because its quantity is the text "4", which the reader refuses.
    // One such request fails the list for the whole branch.
    store->bulkSet(
        {{"productRequests/bad",
          Map{{"branchId", "suc-centro"}, {"timestamp", "2025-01-01T00:00:00"}, {"items", List{item("4")}}}}});
    testsupport::await(cubit_->fetchProductRequestsByBranchId("suc-centro"));
    const auto* error = cubit_->as<ProductRequestError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message.rfind("Failed to fetch product requests: Exception: Error fetching product requests: ", 0),
              0u);
}

TEST(KioskLeftovers, FixedMenuAndEmptyCart) {
    // No load is asked for: the menu is there as soon as the cubit exists.
    RestaurantCubit restaurant;
    EXPECT_TRUE(restaurant.is<RestaurantLoaded>());
    ASSERT_EQ(restaurant.menu().size(), 25u);
    EXPECT_EQ(restaurant.menu().front().name, "Burrito De Asado");
    EXPECT_EQ(restaurant.menu().back().name, "Berry Smoothie");
    EXPECT_EQ(restaurant.menu()[22].price, 0.99);
    EXPECT_TRUE(restaurant.cart().empty());
    CartKioskCubit kiosk;
    int states = 0;
    auto sub = kiosk.listen([&](const auto&) { ++states; });
    kiosk.clearCart();
    kiosk.clearCart();
    // Each clear emits a state, even though the cart was empty both times, so listeners cannot
    // take a new state as a sign of change. The count also shows that subscribing alone reports
    // nothing.
    EXPECT_EQ(states, 2);
}

}  // namespace
