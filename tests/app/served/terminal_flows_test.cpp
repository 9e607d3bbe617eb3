// The terminal's own document flows, through its own repositories, give the same outcome on the
// in-process store and on a served cloud (as a member of the organisation), on each store: the served
// cloud's rules allow every path the terminal takes. Among them the two that once differed: a product
// delivered over a branch-inventory row stored without its own "id", and the recipe of an option product
// stored under a document id other than its "id".
#include "features/cajas/data/firebase_register_repo.h"
#include "features/catalog/data/firebase_branch_inventory.h"
#include "features/catalog/data/firebase_catalog_repo.h"
#include "features/catalog/data/firebase_product_request_repo.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/organization/data/firebase_organization_repo.h"
#include "features/pos/data/firebase_printer_config_repo.h"
#include "localcloud/conformance/store_targets.h"
#include "localcloud/serve/remote_fixture.h"
#include "support/entity_builders.h"

using namespace remotetest;

namespace {

// The suite's parameter: the store decides what SetUp starts, and `served` decides which client
// db() hands to the flows. Both routes expect the same outcomes, so a difference between them
// shows up as a failing case.
struct Where {
    std::string store;  // "sqlite" or "postgresql"
    bool served;        // through `corvane-cloud serve`'s rules, else the store in-process
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Where.
// Without it a failing case would print the struct's raw bytes.
void PrintTo(const Where& w, std::ostream* os) { *os << w.store << (w.served ? ", served" : ", in-process"); }

// GoogleTest accepts only letters, digits and underscores in these suffixes and needs them unique,
// hence not the text of PrintTo: Where{"sqlite", true} becomes "sqlite_served".
std::string whereName(const ::testing::TestParamInfo<Where>& info) {
    return info.param.store + (info.param.served ? "_served" : "_in_process");
}

// Both routes run on a ServedCloud holding the same seeded documents; only the client differs, a
// signed-in terminal or a Firestore directly on the cloud's store.
class TerminalFlows : public ::testing::TestWithParam<Where> {
protected:
    // The order matters: the store's address is needed to build the cloud, and the documents are
    // written before the cashier signs in or the in-process client is made.
    void SetUp() override {
        if (GetParam().store == "postgresql") {
            // GTEST_SKIP returns from SetUp and the test body does not run, so db() is never
            // called with both clients null.
            if (conformance::postgresServer().empty())
                GTEST_SKIP() << "CORVANE_TEST_POSTGRES is not set (scripts/test.sh starts a throwaway cluster)";
            target = std::make_unique<conformance::StoreTarget>("postgresql");
            ASSERT_TRUE(target->available());
        }
        cloud = std::make_unique<ServedCloud>(localcloud::ServeOptions{}, target ? target->address() : std::string());
        seed();
        if (GetParam().served) {
            terminal = cloud->terminal();
            ServedCloud::signIn(*terminal, cloud->cashier);
        } else {
            // Shares the store object that the test's closing checks read, so they see the writes
            // of this route directly.
            local = std::make_unique<cloud::Firestore>(cloud->store);
        }
    }
    // `terminal` is set only in a served case, so its presence picks the route; otherwise `local`
    // has been set by SetUp.
    cloud::Firestore& db() { return terminal ? terminal->firestore() : *local; }

    // Writes through the cloud itself rather than through the client under test, so both routes
    // start from the same documents.
    void seed() {
        using testsupport::build::product;
        Product sauce = product("prod-salsa", "Salsa BBQ", 5, {}, "Producto");
        sauce.orgId = "org-demo";
        Product cheese = product("prod-queso", "Queso extra", 15, {}, "Producto");
        cheese.orgId = "org-demo";
        // This single supply is what the recipe flow counts: its outcome reads "prod-queso with 1
        // supply".
        cheese.supplies = std::vector<Supply>{Supply{sauce, 1.0, false, true}};
        // Two items for two cases. p-2 already has a row, seeded below at price 20, inactive, with
        // stock 7, and delivery brings it to price 30 and active. p-3 is given no row here, so
        // delivery has to create one at price 12.
        const cloud::Map request{
            {"id", "r-1"},
            {"orgId", "org-demo"},
            {"branchId", "suc-centro"},
            {"status", "approved"},
            {"items", cloud::List{cloud::Map{{"productId", "p-2"}, {"unitPrice", 30.0}, {"requestedQuantity", 4.0}},
                                  cloud::Map{{"productId", "p-3"}, {"unitPrice", 12.0}, {"requestedQuantity", 2.0}}}},
            {"timestamp", "2026-01-05T10:00:00.000"}};
        cloud->bulkSet({
            // The option's document id is not its "id".
            {"products/doc-queso", cheese.toJson()},
            // A row of the branch stored without its own "id".
            {"branchInventory/suc-centro_p-2",
             cloud::Map{
                 {"branchId", "suc-centro"}, {"productId", "p-2"}, {"active", false}, {"price", 20.0}, {"stock", 7.0}}},
            {"productRequests/r-1", request},
            // The cashier's membership names a warehouse and a card register that are not (yet) stored.
            {"user-memberships/EMP-0001_suc-centro",
             cloud::Map{{"id", "EMP-0001_suc-centro"},
                        {"employeeId", "EMP-0001"},
                        {"orgId", "org-demo"},
                        {"branchId", "suc-centro"},
                        {"roles", cloud::List{"cashier"}},
                        {"registers", cloud::Map{{"cash", "caja-1"}, {"debit", cloud::List{"tarjeta-nueva"}}}},
                        {"assignedWarehouses", cloud::List{"alm-nuevo"}}}},
        });
    }

    // Members are destroyed in reverse order: the clients go first, then the cloud they use, and
    // the store target last.
    std::unique_ptr<conformance::StoreTarget> target;
    std::unique_ptr<ServedCloud> cloud;
    std::unique_ptr<localcloud::RemoteCloud> terminal;
    std::unique_ptr<cloud::Firestore> local;
};

// ---- the flows: each gives a short account of its outcome, or throws --------------------------------

QCoro::Task<std::string> optionRecipeByItsId(cloud::Firestore& db) {
    // The lookup is by the product's "id", while the document is named doc-queso. The account
    // prints the entity's id, and a product read without its supplies would show as "0 supply".
    FirebaseCatalogRepo repo(db);
    const std::optional<Product> p = co_await repo.fetchProductById("prod-queso");
    if (!p) co_return "none";
    co_return p->id + " with " + std::to_string(p->supplies ? p->supplies->size() : 0) + " supply";
}

// Absence has to come back as an empty optional. A read that throws instead would be reported by
// the test as "failed: ...", not "none".
QCoro::Task<std::string> aProductThatIsNowhere(cloud::Firestore& db) {
    FirebaseCatalogRepo repo(db);
    const std::optional<Product> p = co_await repo.fetchProductById("prod-nada");
    co_return p ? p->id : std::string("none");
}

// The cubit reports through its state, so the outcome is read from there once the delivery has
// been awaited.
QCoro::Task<std::string> deliveryOverARowWithoutItsId(cloud::Firestore& db) {
    FirebaseProductRequestRepo requests(db);
    FirebaseBranchInventoryRepo inventory(db);
    ProductRequestCubit cubit(requests, inventory);
    const std::vector<ProductRequest> listed = co_await requests.fetchProductRequestsByBranchId("suc-centro");
    // Guards front() against an empty list and puts the count in the account. The flow that
    // creates another request for suc-centro therefore comes after this one in the table.
    if (listed.size() != 1) co_return "listed " + std::to_string(listed.size());
    co_await cubit.deliverProductRequest(listed.front());
    if (const auto* error = cubit.as<ProductRequestError>()) co_return "error: " + error->message;
    co_return cubit.is<ProductRequestUpdated>() ? "delivered" : "not delivered";
}

// The account is a constant: this flow passes when the update does not throw, and the row is not
// read back.
QCoro::Task<std::string> availabilitySwitch(cloud::Firestore& db) {
    FirebaseBranchInventoryRepo inventory(db);
    co_await inventory.updateAvailability("suc-centro", "p-1", false);
    co_return "switched";
}

QCoro::Task<std::string> newProductRequest(cloud::Firestore& db) {
    FirebaseProductRequestRepo requests(db);
    ProductRequest r;
    r.id = "1767600000000";
    r.orgId = "org-demo";
    r.branchId = "suc-centro";
    r.items = {ProductRequestItem{"p-1", "Hamburguesa", "", 3.0}};
    const ProductRequest made = co_await requests.createProductRequest(r);
    co_return "created " + made.id;
}

QCoro::Task<std::string> namesOfTheMembershipsDocuments(cloud::Firestore& db) {
    // What sign-in reads for the warehouse's and registers' display names: a missing one gives no name.
    std::string out;
    // The expected text depends on this order and on the separator after each entry, including the
    // last one.
    for (const char* path : {"warehouses/alm-nuevo", "registers/tarjeta-nueva", "registers/caja-1"}) {
        const cloud::DocumentSnapshot d = co_await db.doc(path).get();
        out += std::string(path) + (d.exists() ? " found; " : " missing; ");
    }
    co_return out;
}

QCoro::Task<std::string> printersOfTheBranch(cloud::Firestore& db) {
    FirebasePrinterConfigRepo printers(db);
    Printer p;
    p.id = "1767600000001";
    p.name = "EPSON TM-T20";
    p.displayName = "Barra";
    p.orgId = "org-demo";
    p.branchId = "suc-centro";
    co_await printers.createPrinter(p);
    // Deletes by the id chosen above, not by anything createPrinter returns.
    co_await printers.deletePrinter(p.id, "suc-centro");
    co_return "added and removed";
}

// Claims the same order twice without releasing it: the first call must win and the second must be
// refused, giving "claimed, then lost". The register update then sends a map with a single field.
QCoro::Task<std::string> printClaimAndRegisterFlags(cloud::Firestore& db) {
    FirebaseOrderRepo orders(db);
    FirebaseCajasRepo registers(db);
    const bool first = co_await orders.claimOrderForPrinting("o-1");
    const bool second = co_await orders.claimOrderForPrinting("o-1");
    cloud::Map flags;
    flags.set("llevarPorDefault", true);
    co_await registers.updateCaja("caja-1", flags);
    co_return std::string(first ? "claimed" : "lost") + ", then " + (second ? "claimed" : "lost") + "; flag set";
}

QCoro::Task<std::string> organisation(cloud::Firestore& db) {
    FirebaseOrganizationRepo repo(&db);
    const Organization o = co_await repo.fetchOrganization("org-demo");
    co_return o.name;
}

}  // namespace

// All flows of a case share one store and run in table order, so a later flow sees the writes of
// the earlier ones. Adding or moving a flow can change another's outcome.
TEST_P(TerminalFlows, EveryFlowEndsAsItDoesInProcess) {
    using Flow = QCoro::Task<std::string> (*)(cloud::Firestore&);
    const struct {
        const char* name;
        Flow flow;
        std::string outcome;
    } flows[] = {
        {"the recipe of an option stored under another document id", optionRecipeByItsId, "prod-queso with 1 supply"},
        {"a product stored nowhere", aProductThatIsNowhere, "none"},
        {"a delivery over a row without its own id", deliveryOverARowWithoutItsId, "delivered"},
        {"the availability switch", availabilitySwitch, "switched"},
        {"a new product request", newProductRequest, "created 1767600000000"},
        {"display names of the membership's documents", namesOfTheMembershipsDocuments,
         "warehouses/alm-nuevo missing; registers/tarjeta-nueva missing; registers/caja-1 found; "},
        {"the branch's printers", printersOfTheBranch, "added and removed"},
        {"the print claim and a register's flag", printClaimAndRegisterFlags, "claimed, then lost; flag set"},
        {"the organisation", organisation, "Corvane Demo"},
    };
    for (const auto& f : flows) {
        SCOPED_TRACE(f.name);
        std::string outcome;
        // An exception becomes the outcome text, so a failing flow is reported with its reason and
        // the remaining ones still run.
        try {
            // Waits for the flow to finish before the next one starts, so their writes do not
            // interleave.
            outcome = testsupport::await(f.flow(db()));
        } catch (const std::exception& e) {
            outcome = std::string("failed: ") + e.what();
        }
        EXPECT_EQ(outcome, f.outcome);
    }

    // The delivery gave the row its own id and the delivered price (as a new row: available), kept its
    // stock, added the missing product's row, and recorded the request as delivered.
    const auto row = cloud->store->get("branchInventory/suc-centro_p-2");
    // Stops here when the row is absent, since the checks below dereference it.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("id"), cloud::Value("suc-centro_p-2"));
    EXPECT_EQ(row->get("price"), cloud::Value(30.0));
    EXPECT_EQ(row->get("active"), cloud::Value(true));
    // The request asked for 4 of p-2, yet stock stays at the seeded 7: delivery is not expected to
    // add the requested quantity.
    EXPECT_EQ(row->get("stock"), cloud::Value(7.0));
    const auto added = cloud->store->get("branchInventory/suc-centro_p-3");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->get("price"), cloud::Value(12.0));
    EXPECT_EQ(added->get("active"), cloud::Value(true));
    EXPECT_EQ(cloud->store->get("productRequests/r-1")->get("status"), cloud::Value("delivered"));
}

// Each pair gets a fixture, and so a cloud and seed, of its own. The postgresql pairs are listed
// even where no server is configured, and are then reported as skipped.
INSTANTIATE_TEST_SUITE_P(Stores, TerminalFlows,
                         ::testing::Values(Where{"sqlite", false}, Where{"sqlite", true}, Where{"postgresql", false},
                                           Where{"postgresql", true}),
                         whereName);
