// Refusals of the served cloud: no token, an expired token, another organisation's documents, writes to
// what only the functions write, plain http to another computer, a server on the network without TLS.
#include "localcloud/auth/jwt.h"
#include "localcloud/net/http_client.h"
#include "localcloud/net/wire.h"
#include "remote_fixture.h"

#include <QFile>

using namespace remotetest;

namespace {

// Gives these tests a suite of their own, run once for each kind of store by the instantiation at
// the end.
class RemoteAccess : public OnEachStore {};

}  // namespace

TEST_P(RemoteAccess, RequestsWithoutAValidTokenAreRefused) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    // The same request goes out in every attempt below, so the token alone decides the answer.
    const cloud::Map get{{"path", "branches/suc-centro"}};
    // No token at all.
    EXPECT_EQ(rawPost(cloud.server->origin(), "/documents/get", get, "").status, 401);
    // A token that is not ours.
    EXPECT_EQ(rawPost(cloud.server->origin(), "/documents/get", get, "abc.def.ghi").status, 401);
    // A token of ours whose time is up.
    const std::string secret = cloud.signingSecret();
    // Token times are counted in whole seconds since the epoch, hence seconds and not
    // milliseconds.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // Issued two hours ago (7200 s) and expired one hour ago (3600 s), for a user the cloud knows.
    // Signed with the cloud's own key, it has nothing wrong but its time.
    const nlohmann::json claims = {{"iss", "corvane-stand-in"}, {"aud", "corvane"},
                                   {"sub", cloud.cashier.uid},  {"email", cloud.cashier.email},
                                   {"iat", now - 7200},         {"auth_time", now - 7200},
                                   {"exp", now - 3600}};
    const std::string expired = localcloud::jwt::signHs256(claims, secret);
    const auto r = rawPost(cloud.server->origin(), "/documents/get", get, expired);
    EXPECT_EQ(r.status, 401);
    // The body names the error as well as the status. This code is what a terminal's caller gets
    // to see.
    EXPECT_EQ(localcloud::wire::errorFromBody(r.body)->code(), "unauthenticated");
    // The same claims, still current, are accepted: the refusal was the expiry.
    nlohmann::json fresh = claims;
    // Only the three times move, with the expiry 600 s ahead. Issuer, audience, user and e-mail
    // stay as they were.
    fresh["iat"] = now;
    fresh["auth_time"] = now;
    fresh["exp"] = now + 600;
    EXPECT_EQ(rawPost(cloud.server->origin(), "/documents/get", get, localcloud::jwt::signHs256(fresh, secret)).status,
              200);

    // The event stream and the functions want a token too.
    localcloud::net::BlockingHttpClient http{QUrl(cloud.server->origin())};
    // The empty header list means no Authorization header is sent.
    EXPECT_EQ(http.request("GET", "/documents/listen", {}, {}).status, 401);
    EXPECT_EQ(http.post("/functions/getUserProfile", "{}", "application/json").status, 401);
    // A terminal that is not signed in gets the same refusal as an exception.
    auto t = cloud.terminal();
    // await() lets the failure out as an exception, and expectCode() compares its code.
    expectCode([&] { testsupport::await(t->firestore().doc("branches/suc-centro").get()); }, "unauthenticated");
}

// The cashier belongs to org-demo. The documents with "otra" in their path belong to the other
// organisation, and each way of reaching them is tried: get, query, group query, update and
// create.
TEST_P(RemoteAccess, AnotherOrganisationsDocumentsAreRefused) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    auto& db = t->firestore();

    // Its own organisation reads fine.
    EXPECT_TRUE(testsupport::await(db.doc("branches/suc-centro").get()).exists());
    EXPECT_TRUE(testsupport::await(db.doc("products/p-1").get()).exists());
    EXPECT_TRUE(testsupport::await(db.doc("branchInventory/suc-centro_p-1").get()).exists());
    // Both of the organisation's products, and the count to compare with when the filter is left
    // out further down.
    EXPECT_EQ(testsupport::await(db.collection("products").where("orgId", cloud::Op::Eq, "org-demo").get()).size(), 2u);

    // One attempt: fn makes a single call that has to throw, and name shows in the failure message
    // which one did not.
    struct Case {
        const char* name;
        std::function<void()> fn;
    };
    // The lambdas hold references to db and cloud, so they may run only while this test's locals
    // live. The group query has no organisation filter, so it would take in the printers of both
    // organisations.
    const std::vector<Case> refused{
        {"get an organisation", [&] { testsupport::await(db.doc("organizations/org-otra").get()); }},
        {"get a branch's printer", [&] { testsupport::await(db.doc("branches/suc-otra/printers/p9").get()); }},
        {"get an order", [&] { testsupport::await(db.doc("orders/o-otra").get()); }},
        {"get another user", [&] { testsupport::await(db.doc("users/" + cloud.outsider.uid).get()); }},
        {"query its products",
         [&] { testsupport::await(db.collection("products").where("orgId", cloud::Op::Eq, "org-otra").get()); }},
        {"group query of printers", [&] { testsupport::await(db.collectionGroup("printers").get()); }},
        {"move a register there",
         [&] {
             // The register is the cashier's own. What must be refused is the new orgId it would
             // get.
             cloud::Map f{{"orgId", "org-otra"}, {"branchId", "suc-otra"}};
             testsupport::await(db.doc("registers/caja-1").update(f));
         }},
        {"create a document there",
         [&] {
             cloud::Map f{{"orgId", "org-otra"}, {"name", "x"}};
             testsupport::await(db.doc("categories/c-otra").set(f));
         }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expectCode(c.fn, "permission-denied");
    }
    // Looks in the server's store directly, past the access rules: a refused write must leave no
    // trace. The category was not created and the register kept its organisation.
    EXPECT_FALSE(cloud.store->get("categories/c-otra"));
    EXPECT_EQ(cloud.store->get("registers/caja-1")->get("orgId").asString(), "org-demo");

    // In the organisation's shared collections (branches, catalogue, registers) the other organisation's
    // documents are not there for this cashier: they read, list and update as missing ones do.
    EXPECT_FALSE(testsupport::await(db.doc("branches/suc-otra").get()).exists());
    // No filter this time, and still the same two products: the others are left out instead of the
    // query being refused.
    EXPECT_EQ(testsupport::await(db.collection("products").get()).size(), 2u);
    // The same code as for a register that does not exist, so the answer does not tell the cashier
    // that there is one.
    expectCode(
        [&] {
            cloud::Map f{{"isCash", false}};
            testsupport::await(db.doc("registers/caja-otra").update(f));
        },
        "not-found");
    // The store does hold this register, so "not-found" came from the access rules, and the update
    // did not reach it.
    EXPECT_EQ(cloud.store->get("registers/caja-otra")->get("isCash"), cloud::Value(true));

    // A listener on another organisation's order gets an error and nothing else.
    std::vector<std::string> errors;
    // Counted so that a snapshot delivered before or beside the error would show.
    int snapshots = 0;
    auto reg = db.doc("orders/o-otra")
                   .onSnapshot([&](const cloud::DocumentSnapshot&) { ++snapshots; },
                               [&](const cloud::Exception& e) { errors.push_back(e.code()); });
    // The refusal arrives through the event loop, so the test keeps it running until then, for ten
    // seconds at most.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !errors.empty(); }, std::chrono::seconds(10)));
    // Compares the whole list: a second error would fail here too.
    EXPECT_EQ(errors, std::vector<std::string>{"permission-denied"});
    EXPECT_EQ(snapshots, 0);
}

TEST_P(RemoteAccess, FunctionOwnedDocumentsAreWrittenOnlyByTheFunctions) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    auto& db = t->firestore();

    struct Case {
        const char* name;
        std::function<void()> fn;
    };
    // Nearly all cases stay inside the cashier's own organisation, so belonging to it is not
    // enough to write these documents. The membership names the other organisation, which would
    // widen the cashier's access.
    const std::vector<Case> refused{
        {"create an order",
         [&] {
             cloud::Map o{{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"total", 1.0}};
             testsupport::await(db.doc("orders/o-new").set(o));
         }},
        {"change an order's total",
         [&] {
             cloud::Map f{{"total", 0.0}};
             testsupport::await(db.doc("orders/o-1").update(f));
         }},
        {"cancel an order directly",
         [&] {
             // Only this value of status is at issue: the same field set to "finished" is accepted
             // further down.
             cloud::Map f{{"status", "cancelled"}};
             testsupport::await(db.doc("orders/o-1").update(f));
         }},
        {"delete an order", [&] { testsupport::await(db.doc("orders/o-1").remove()); }},
        {"open a register session",
         [&] {
             cloud::Map s{{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"status", "open"}};
             testsupport::await(db.doc("register-sessions/s-1").set(s));
         }},
        {"add a register transaction",
         [&] {
             cloud::Map s{{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"amount", 5.0}};
             testsupport::await(db.doc("register-transactions/x-1").set(s));
         }},
        {"approve a transfer",
         [&] {
             cloud::Map s{{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"status", "posted"}};
             testsupport::await(db.doc("register-transfers/tr-1").set(s));
         }},
        {"grant oneself a membership",
         [&] {
             cloud::Map m{{"employeeId", "EMP-0009"}, {"orgId", "org-otra"}, {"branchId", "suc-otra"}};
             testsupport::await(db.doc("user-memberships/EMP-0009_x").set(m));
         }},
        {"take another employee id",
         [&] {
             // The document is the cashier's own, and its branchId may be changed below. The
             // refusal therefore depends on the field, not on the document.
             cloud::Map f{{"employeerId", "EMP-0009"}};
             testsupport::await(db.doc("users/" + cloud.cashier.uid).update(f));
         }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expectCode(c.fn, "permission-denied");
    }
    // Still "pending" after the attempts to cancel and delete it, which also gives the accepted
    // writes below a known start.
    EXPECT_EQ(cloud.store->get("orders/o-1")->get("status").asString(), "pending");
    EXPECT_FALSE(cloud.store->get("register-sessions/s-1"));

    // What the terminal writes itself still goes through: the print claim, the customer, "finished".
    cloud::Map printed{{"printed", true}, {"clientId", "cli-0001"}};
    testsupport::await(db.doc("orders/o-1").update(printed));
    cloud::Map finished{{"status", "finished"}};
    // A status change the terminal may make, in contrast to "cancelled" above.
    testsupport::await(db.doc("orders/o-1").update(finished));
    cloud::Map mine{{"branchId", "suc-centro"}};
    testsupport::await(db.doc("users/" + cloud.cashier.uid).update(mine));
    const auto order = cloud.store->get("orders/o-1");
    // Read from the store after both updates: the later one, which names only status, must not
    // have undone printed.
    EXPECT_TRUE(order->get("printed").asBool());
    EXPECT_EQ(order->get("status").asString(), "finished");
}

// Needs no server and no store, so it is a plain test that runs once.
TEST(RemoteAddresses, PlainHttpOnlyOnTheLoopback) {
    struct Case {
        const char* address;
        bool allowed;
    };
    // Every 127.x.x.x address is loopback, not just 127.0.0.1. Https is accepted for any host,
    // unless the address carries a user name and password. Another scheme is refused even on the
    // loopback, and so is text that is no address.
    const std::vector<Case> cases{
        {"http://127.0.0.1:8787", true},
        {"http://127.3.4.5:1", true},
        {"http://localhost:8787", true},
        {"http://[::1]:8787", true},
        {"https://192.0.2.10:8443", true},
        {"https://cloud.example", true},
        {"http://192.0.2.10:8787", false},
        {"http://cloud.example", false},
        {"http://10.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"https://user:pw@cloud.example", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(localcloud::net::isAllowedCloudAddress(QUrl(c.address)), c.allowed);
    }
    // A terminal configured with plain http to another computer refuses before sending anything.
    expectCode([] { localcloud::ServerList({"http://192.0.2.10:8787"}); }, "invalid-argument");
    // The constructor itself throws, so no client for such an address ever exists.
    expectCode([] { localcloud::net::BlockingHttpClient(QUrl("http://192.0.2.10:8787")); }, "invalid-argument");
}

// listenRefusal() gives a reason when the server may not listen and nothing when it may. Its
// second argument says whether TLS is set up.
TEST(RemoteAddresses, AServerOnTheNetworkNeedsTls) {
    EXPECT_FALSE(localcloud::listenRefusal(QHostAddress::LocalHost, false));
    EXPECT_FALSE(localcloud::listenRefusal(QHostAddress::LocalHostIPv6, false));
    // Any means every network interface, so it counts as reachable from other computers.
    EXPECT_TRUE(localcloud::listenRefusal(QHostAddress::Any, false));
    EXPECT_TRUE(localcloud::listenRefusal(QHostAddress("192.0.2.10"), false));
    EXPECT_FALSE(localcloud::listenRefusal(QHostAddress::Any, true));

    // The store file gets a real place, so the address without TLS is left as the cause of the
    // refusal from start().
    QTemporaryDir dir;
    localcloud::ServeOptions o;
    o.storeFile = dir.filePath("store.sqlite");
    o.address = QHostAddress::Any;
    expectCode([&] { localcloud::CloudServer::start(o); }, "invalid-argument");
}

// Each TEST_P above runs once per store kind, with storeName giving the readable suffix. The
// RemoteAddresses tests are not multiplied.
INSTANTIATE_TEST_SUITE_P(Stores, RemoteAccess, ::testing::ValuesIn(conformance::storeKinds()), storeName);
