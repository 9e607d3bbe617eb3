// Whether another organisation's document exists is nobody else's business: through a commit (its read
// preconditions, an update, a delete, a set) or a get, a cashier of org-demo gets exactly the same answer
// for a document of org-otra as for an id where nothing is stored, on each store.
#include "remote_fixture.h"

using namespace remotetest;

namespace {

class ServedExistence : public OnEachStore {};

// The answer with the path it names taken out, so that two answers about two paths can be compared.
std::string answerAbout(const localcloud::net::HttpResponse& r, const std::string& path) {
    std::string body = r.body.toStdString();
    for (std::size_t at = body.find(path); at != std::string::npos; at = body.find(path, at))
        body.replace(at, path.size(), "<path>");
    return std::to_string(r.status) + " " + body;
}

cloud::Map write(const char* kind, const std::string& path, cloud::Map data = {}) {
    cloud::Map w{{"kind", kind}, {"path", path}};
    if (!data.empty()) w.set("data", std::move(data));
    return w;
}

}  // namespace

TEST_P(ServedExistence, AForeignDocumentAnswersEveryOperationExactlyAsAMissingOne) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    const cloud::Timestamp now = cloud::Timestamp::now();
    const cloud::Map otra{{"orgId", "org-otra"}, {"branchId", "suc-otra"}, {"createdAt", now}};
    auto with = [&otra](cloud::Map extra) {
        cloud::Map m = otra;
        for (const auto& [k, v] : extra) m.set(k, v);
        return m;
    };
    // One document of org-otra in each kind of collection, beside the fixture's order, product, branch,
    // register, printer and membership.
    cloud.bulkSet({
        {"categories/cat-otra", with({{"name", "Ajena"}})},
        {"contacts/cli-otra", with({{"taxId", "OTRA800101AB1"}})},
        {"branchInventory/suc-otra_p-otra", with({{"productId", "p-otra"}, {"active", true}})},
        {"warehouses/alm-otra", with({{"name", "Almacén ajeno"}})},
        {"warehouse-stock/alm-otra_p-otra", with({{"warehouseId", "alm-otra"}, {"productId", "p-otra"}})},
        {"register-sessions/s-otra", with({{"registerId", "caja-otra"}, {"status", "open"}})},
        {"register-transactions/t-otra", with({{"registerId", "caja-otra"}, {"amount", 10.0}})},
        {"order-payments/pay-otra", with({{"orderId", "o-otra"}, {"amount", 1.0}})},
        {"invoices/f-otra", with({{"orderId", "o-otra"}})},
        {"sale-requests/r-otra", with({{"orderId", "o-otra"}})},
    });
    const std::string token = cloud.provider->signInWithPassword(cloud.cashier.email, cloud.cashier.password).idToken;
    auto call = [&](const char* op, const cloud::Map& body) {
        return rawPost(cloud.server->origin(), QString("/documents/") + op, body, token);
    };

    const struct {
        std::string foreign;  // a document of org-otra
        std::string free;     // the same collection, nothing stored
    } kinds[] = {
        {"orders/o-otra", "orders/o-libre"},
        {"products/p-otra", "products/p-libre"},
        {"branches/suc-otra", "branches/suc-libre"},
        {"registers/caja-otra", "registers/caja-libre"},
        {"categories/cat-otra", "categories/cat-libre"},
        {"contacts/cli-otra", "contacts/cli-libre"},
        {"branchInventory/suc-otra_p-otra", "branchInventory/suc-otra_p-libre"},
        {"warehouses/alm-otra", "warehouses/alm-libre"},
        {"warehouse-stock/alm-otra_p-otra", "warehouse-stock/alm-otra_p-libre"},
        {"register-sessions/s-otra", "register-sessions/s-libre"},
        {"register-transactions/t-otra", "register-transactions/t-libre"},
        {"order-payments/pay-otra", "order-payments/pay-libre"},
        {"invoices/f-otra", "invoices/f-libre"},
        {"sale-requests/r-otra", "sale-requests/r-libre"},
        {"user-memberships/EMP-0009_suc-otra", "user-memberships/EMP-0009_suc-libre"},
        {"users/" + cloud.outsider.uid, "users/nadie"},
        {"branches/suc-otra/printers/p9", "branches/suc-otra/printers/p-libre"},
    };
    for (const auto& k : kinds) {
        const std::optional<cloud::Map> stored = cloud.store->get(k.foreign);
        ASSERT_TRUE(stored) << k.foreign;
        // A guess of the whole foreign document, as a precondition would carry it.
        const std::string guessed = localcloud::wire::versionOf(stored);
        const struct {
            const char* name;
            const char* op;
            std::function<cloud::Map(const std::string&)> body;
        } operations[] = {
            {"get", "get",
             [](const std::string& p) {
                 return cloud::Map{{"path", p}};
             }},
            {"precondition: missing", "commit",
             [](const std::string& p) {
                 return cloud::Map{{"reads", cloud::List{cloud::Map{{"path", p}, {"version", ""}}}}};
             }},
            {"precondition: the whole document guessed", "commit",
             [&guessed](const std::string& p) {
                 return cloud::Map{{"reads", cloud::List{cloud::Map{{"path", p}, {"version", guessed}}}}};
             }},
            {"update", "commit",
             [](const std::string& p) {
                 return cloud::Map{{"writes", cloud::List{write("update", p, cloud::Map{{"active", false}})}}};
             }},
            {"delete", "commit",
             [](const std::string& p) {
                 return cloud::Map{{"writes", cloud::List{write("delete", p)}}};
             }},
            {"set", "commit",
             [](const std::string& p) {
                 return cloud::Map{
                     {"writes",
                      cloud::List{write(
                          "set", p, cloud::Map{{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"name", "Mía"}})}}};
             }},
            {"merge", "commit",
             [](const std::string& p) {
                 return cloud::Map{{"writes", cloud::List{write("merge", p, cloud::Map{{"isOpen", false}})}}};
             }},
        };
        for (const auto& o : operations) {
            SCOPED_TRACE(k.foreign + ": " + o.name);
            const auto foreign = call(o.op, o.body(k.foreign));
            const auto free = call(o.op, o.body(k.free));
            EXPECT_EQ(answerAbout(foreign, k.foreign), answerAbout(free, k.free));
            const bool writes =
                std::string(o.op) == "commit" && std::string(o.name).find("precondition") == std::string::npos;
            if (writes) {
                EXPECT_NE(foreign.status, 200) << "a write went through: " << foreign.body.constData();
            }
        }
        // Nothing of org-otra changed, and nothing was made where nothing was.
        EXPECT_EQ(cloud.store->get(k.foreign), stored) << k.foreign;
        EXPECT_FALSE(cloud.store->get(k.free)) << k.free;
    }
}

// What a member asks of their own organisation still answers as it stands: a missing product of theirs
// reads as missing, a precondition on their own order holds with its version, and a delete the table
// does not allow is refused whether or not the document is there.
TEST_P(ServedExistence, AMembersOwnDocumentsAnswerAsTheyStand) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    const std::string token = cloud.provider->signInWithPassword(cloud.cashier.email, cloud.cashier.password).idToken;
    auto call = [&](const char* op, const cloud::Map& body) {
        return rawPost(cloud.server->origin(), QString("/documents/") + op, body, token);
    };
    const auto order = cloud.store->get("orders/o-1");
    ASSERT_TRUE(order);
    EXPECT_EQ(
        call("commit", cloud::Map{{"reads", cloud::List{cloud::Map{{"path", "orders/o-1"},
                                                                   {"version", localcloud::wire::versionOf(order)}}}}})
            .status,
        200);
    EXPECT_EQ(
        call("commit", cloud::Map{{"reads", cloud::List{cloud::Map{{"path", "orders/o-1"}, {"version", ""}}}}}).status,
        409);
    const auto missingProduct = call("get", cloud::Map{{"path", "products/p-nada"}});
    EXPECT_EQ(missingProduct.status, 200);
    EXPECT_TRUE(localcloud::wire::decode(missingProduct.body).get("exists") == cloud::Value(false));
    for (const char* path : {"orders/o-1", "orders/o-nada"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(call("commit", cloud::Map{{"writes", cloud::List{write("delete", path)}}}).status, 403);
    }
    EXPECT_TRUE(cloud.store->get("orders/o-1"));
}

INSTANTIATE_TEST_SUITE_P(Stores, ServedExistence, ::testing::ValuesIn(conformance::storeKinds()), storeName);
