// The served cloud's rules, on each store: reads decided by their own filters and path (never by what they
// find), writes field by field, open streams ended when their token is revoked, text that is not UTF-8
// refused before anything is written.
#include "localcloud/auth/jwt.h"
#include "platform/clock.h"
#include "remote_fixture.h"

#include <QTcpSocket>

using namespace remotetest;

namespace {

// Adds nothing to OnEachStore. GoogleTest groups and instantiates tests by class name, so the
// tests below need a class of their own.
class ServedRules : public OnEachStore {};

using Query = std::function<cloud::Query(cloud::Firestore&)>;

// An event stream opened by hand, so that what ends it is the server and not the terminal's client.
class RawStream {
public:
    // Sends the request but reads nothing of the answer; ready() and closed() collect it later.
    // The connection check is a non-fatal EXPECT, so after a failed connect the constructor still
    // returns and the caller's wait for ready() is what stops the test.
    RawStream(const QString& origin, const std::string& token) {
        const QUrl url(origin);
        socket_.connectToHost(url.host(), static_cast<quint16>(url.port()));
        EXPECT_TRUE(socket_.waitForConnected(5000));
        // The empty line closes the headers, and a GET without a body is complete at that point.
        // The token travels in the Authorization header, so the stream belongs to the account that
        // token names.
        socket_.write("GET /documents/listen HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                      QByteArray::fromStdString(token) + "\r\n\r\n");
        socket_.flush();
    }
    // The answer may arrive in pieces, so each poll appends to seen_ and searches all of it: "rea"
    // in one read and "dy" in the next still count. Once true it stays true, since seen_ is not
    // cleared.
    bool ready() {
        seen_ += socket_.readAll();
        return seen_.contains("ready");
    }
    // UnconnectedState also describes a socket that did not connect at all, so this means "ended
    // by the server" just for a stream that was ready() before. Callers wait for that first.
    bool closed() {
        seen_ += socket_.readAll();
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }

private:
    QTcpSocket socket_;
    // Shared by both polls, so bytes drained by closed() are still there for ready() to find.
    QByteArray seen_;
};

}  // namespace

// Each refused query is tried twice, as a one-off get and as a listener. An allowed one merely has
// to complete, whatever it returns. The last part then checks what an allowed query may contain.
TEST_P(ServedRules, QueriesAreDecidedByTheirFiltersWhateverTheyWouldFind) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    // The tax ids are chosen for the range cases: the foreign one starts with "O", the own one
    // with "C". Session s-1 gives the allowed query on caja-1 something to find.
    cloud.bulkSet({{"contacts/cli-otra", cloud::Map{{"orgId", "org-otra"}, {"taxId", "OTRA800101AB1"}}},
                   {"contacts/cli-0001", cloud::Map{{"orgId", "org-demo"}, {"taxId", "CDN900101AA1"}}},
                   {"register-sessions/s-1",
                    cloud::Map{{"registerId", "caja-1"}, {"orgId", "org-demo"}, {"branchId", "suc-centro"}}}});
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    auto& db = t->firestore();
    // Micros are millionths of a second, so this is one hour ago: 3600 * 1000000 = 3600000000.
    // That is past the largest 32-bit int, 2147483647, hence the LL.
    const cloud::Timestamp dayStart{cloud::Timestamp::now().micros - 3600LL * 1000000};

    struct Case {
        const char* name;
        // A function and not a finished query, because the database handle is passed in when the
        // case runs, and a refused case builds its query once for the get and again for the
        // listener.
        Query query;
        bool allowed;
    };
    const std::vector<Case> cases{
        // The range-query oracle: another organisation's tax id, a letter at a time. Refused whether the
        // range holds the document or not.
        {"range on a foreign tax id that matches",
         [](cloud::Firestore& d) {
             return d.collection("contacts")
                 .where("orgId", cloud::Op::Eq, "org-otra")
                 .where("taxId", cloud::Op::Ge, "O");
         },
         false},
        {"range on a foreign tax id that matches nothing",
         [](cloud::Firestore& d) {
             // "OTRA800101AB1" sorts after "O" but before "P", so the case above would match one
             // document and this one none. Both must end in the same refusal; a difference would
             // give away the first letter of the id.
             return d.collection("contacts")
                 .where("orgId", cloud::Op::Eq, "org-otra")
                 .where("taxId", cloud::Op::Ge, "P");
         },
         false},
        // The e-mail oracle: whether an e-mail has an account.
        {"users by a known e-mail",
         [](cloud::Firestore& d) { return d.collection("users").where("email", cloud::Op::Eq, "otra@corvane.test"); },
         false},
        {"users by an unknown e-mail",
         [](cloud::Firestore& d) { return d.collection("users").where("email", cloud::Op::Eq, "nadie@corvane.test"); },
         false},
        {"orders of the whole organisation",
         [](cloud::Firestore& d) { return d.collection("orders").where("orgId", cloud::Op::Eq, "org-demo"); }, false},
        {"orders of a foreign branch",
         [](cloud::Firestore& d) { return d.collection("orders").where("branchId", cloud::Op::Eq, "suc-otra"); },
         false},
        {"another employee's memberships",
         [](cloud::Firestore& d) {
             // Same collection and same filter field as the allowed "its own memberships" case;
             // just the employee id differs, so the value of the filter decides and not its shape.
             return d.collection("user-memberships").where("employeeId", cloud::Op::Eq, "EMP-0009");
         },
         false},
        {"a foreign register's sessions",
         [](cloud::Firestore& d) {
             return d.collection("register-sessions").where("registerId", cloud::Op::Eq, "caja-otra");
         },
         false},
        {"a missing register's sessions",
         [](cloud::Firestore& d) {
             // Paired with the case above: a register of another organisation and one that does
             // not exist must be refused alike, or the answer would tell which register ids are in
             // use.
             return d.collection("register-sessions").where("registerId", cloud::Op::Eq, "caja-nada");
         },
         false},
        {"a foreign branch's printers", [](cloud::Firestore& d) { return d.collection("branches/suc-otra/printers"); },
         false},
        {"commit receipts", [](cloud::Firestore& d) { return d.collection("commit-receipts"); }, false},
        {"a collection of no row",
         [](cloud::Firestore& d) { return d.collection("secretos").where("orgId", cloud::Op::Eq, "org-demo"); }, false},
        // What the terminal asks for.
        {"its organisation's contacts",
         [](cloud::Firestore& d) {
             return d.collection("contacts")
                 .where("orgId", cloud::Op::Eq, "org-demo")
                 .where("taxId", cloud::Op::Ge, "A");
         },
         true},
        {"the day's orders of its branch",
         [dayStart](cloud::Firestore& d) {
             // dayStart is captured by value, so the stored function does not depend on the local
             // variable. The branch filter is what makes this allowed; filtering orders by
             // organisation alone is refused above.
             return d.collection("orders")
                 .where("branchId", cloud::Op::Eq, "suc-centro")
                 .where("timestamp", cloud::Op::Ge, dayStart);
         },
         true},
        {"its organisation's branches",
         [](cloud::Firestore& d) { return d.collection("branches").where("orgId", cloud::Op::Eq, "org-demo"); }, true},
        {"its organisation",
         [](cloud::Firestore& d) {
             return d.collection("organizations").where("id", cloud::Op::Eq, "org-demo").limit(1);
         },
         true},
        {"its own memberships",
         [](cloud::Firestore& d) {
             return d.collection("user-memberships").where("employeeId", cloud::Op::Eq, "EMP-0001");
         },
         true},
        {"its register's sessions",
         [](cloud::Firestore& d) {
             return d.collection("register-sessions").where("registerId", cloud::Op::Eq, "caja-1");
         },
         true},
        {"its branch's printers", [](cloud::Firestore& d) { return d.collection("branches/suc-centro/printers"); },
         true},
        // Naming no organisation, it is answered within the caller's own (below).
        {"a product by its id field",
         [](cloud::Firestore& d) { return d.collection("products").where("id", cloud::Op::Eq, "p-otra").limit(1); },
         true},
    };
    // The checks inside are mostly non-fatal, and SCOPED_TRACE names the case in a failure, so one
    // wrong answer does not hide those after it. A listener that gets no error within ten seconds
    // does end the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allowed) {
            EXPECT_NO_THROW(testsupport::await(c.query(db).get()));
        } else {
            expectCode([&] { testsupport::await(c.query(db).get()); }, "permission-denied");
            // A listener is refused the same way, when it is added.
            std::vector<std::string> errors;
            int snapshots = 0;
            // The callbacks write to errors and snapshots by reference. The registration is
            // declared after both, so it is destroyed before them.
            auto reg = c.query(db).onSnapshot([&](const cloud::QuerySnapshot&) { ++snapshots; },
                                              [&](const cloud::Exception& e) { errors.push_back(e.code()); });
            ASSERT_TRUE(testsupport::spinUntil([&] { return !errors.empty(); }, std::chrono::seconds(10)));
            // Comparing the whole list, and not just its first entry, also catches a second error
            // delivered by then. The snapshot count shows that no data came before the refusal.
            EXPECT_EQ(errors, std::vector<std::string>{"permission-denied"});
            EXPECT_EQ(snapshots, 0);
        }
    }

    // A query of the organisation's catalogue that names no organisation finds only the caller's own: the
    // other organisation's product of the same "id" is not there for them, as if it named org-demo.
    cloud.bulkSet({{"products/doc-otra", cloud::Map{{"id", "p-x"}, {"orgId", "org-otra"}, {"name", "Ajeno"}}},
                   {"products/doc-propia", cloud::Map{{"id", "p-x"}, {"orgId", "org-demo"}, {"name", "Propio"}}}});
    // The limit matters: if one document were picked first and foreign ones dropped afterwards,
    // doc-otra, which sorts before doc-propia, could take the single place and leave the caller
    // with nothing.
    for (const bool limited : {true, false}) {
        SCOPED_TRACE(limited ? "limit 1" : "no limit");
        auto q = db.collection("products").where("id", cloud::Op::Eq, "p-x");
        const auto found = testsupport::await((limited ? q.limit(1) : q).get());
        // Fatal, because front() on an empty list is undefined behaviour.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.docs().front().id(), "doc-propia");
    }
    // The filter matches just the foreign doc-otra. The query is answered, not refused, and comes
    // back empty; a refusal would throw out of await and fail the test.
    EXPECT_TRUE(testsupport::await(db.collection("products").where("name", cloud::Op::Eq, "Ajeno").get()).empty());
}

// Works on raw HTTP answers, so that status and body can be compared byte for byte with a
// reference answer. One reference is a refusal, the other a document that reads as missing.
TEST_P(ServedRules, AForeignDocumentAndAMissingOneAnswerAlike) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    const std::string token = cloud.provider->signInWithPassword(cloud.cashier.email, cloud.cashier.password).idToken;
    auto get = [&](const std::string& path) {
        return rawPost(cloud.server->origin(), "/documents/get", cloud::Map{{"path", path}}, token);
    };

    const auto foreign = get("orders/o-otra");
    // Pins the reference itself. Without this the comparisons below would also hold if every path
    // were answered with 200.
    EXPECT_EQ(foreign.status, 403);
    const std::vector<std::string> forbidden{"orders/o-nada",
                                             "users/" + cloud.outsider.uid,
                                             "users/nadie",
                                             "secretos/x",
                                             "user-memberships/EMP-0009_suc-otra",
                                             "user-memberships/EMP-0009_nada",
                                             "branchInventory/suc-otra_p-nada",
                                             "branches/suc-otra/printers/p-nada"};
    for (const auto& p : forbidden) {
        SCOPED_TRACE(p);
        const auto r = get(p);
        EXPECT_EQ(r.status, foreign.status);
        // The paths differ from one another, so equal bodies also mean that a refusal does not
        // repeat the path it was asked for.
        EXPECT_EQ(r.body, foreign.body);
    }
    // In the organisation's shared collections another organisation's document reads as missing, exactly
    // as one that is not there.
    const auto missing = get("products/p-nada");
    EXPECT_EQ(missing.status, 200);
    // Real foreign documents are mixed with a branch id that does not exist, and all must match
    // the answer for a missing product, even across collections.
    for (const char* p : {"products/p-otra", "branches/suc-otra", "branches/suc-nada", "registers/caja-otra"}) {
        SCOPED_TRACE(p);
        const auto r = get(p);
        EXPECT_EQ(r.status, missing.status);
        EXPECT_EQ(r.body, missing.body);
    }
    // Paths that name the caller's own reach may say a document is missing.
    const std::vector<std::string> own{"branchInventory/suc-centro_p-nada", "branches/suc-centro/printers/p-nada",
                                       "user-memberships/EMP-0001_suc-nada", "users/" + cloud.cashier.uid};
    for (const auto& p : own) {
        SCOPED_TRACE(p);
        // Here 200 means that the question was allowed, whether or not the document exists.
        // Compare user-memberships/EMP-0009_nada above, which is refused: the employee id in the
        // path makes the difference.
        EXPECT_EQ(get(p).status, 200);
    }

    // The listener's existence oracle: a foreign order and a missing one end alike, with no snapshot.
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    // A snapshot saying "does not exist" for o-nada would be enough to tell it from o-otra, so the
    // count must be zero for both.
    for (const char* path : {"orders/o-otra", "orders/o-nada"}) {
        SCOPED_TRACE(path);
        std::vector<std::string> errors;
        int snapshots = 0;
        auto reg = t->firestore().doc(path).onSnapshot([&](const cloud::DocumentSnapshot&) { ++snapshots; },
                                                       [&](const cloud::Exception& e) { errors.push_back(e.code()); });
        ASSERT_TRUE(testsupport::spinUntil([&] { return !errors.empty(); }, std::chrono::seconds(10)));
        EXPECT_EQ(errors, std::vector<std::string>{"permission-denied"});
        EXPECT_EQ(snapshots, 0);
    }
}

// Runs in a fixed order: seed, remember the guarded documents, try the refused writes, compare,
// and then make the allowed ones. The allowed writes change some of the same documents, so they
// cannot come before the comparison.
TEST_P(ServedRules, ACashierWritesOnlyTheFieldsTheTerminalWrites) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    // The seeded values differ from those the refused updates send, for example dollarPrice 17.5
    // against 9999.0 or limite 5000.0 against 1.0. A write that slipped through would therefore
    // show in the comparison.
    cloud.bulkSet({{"organizations/org-demo", cloud::Map{{"id", "org-demo"},
                                                         {"name", "Corvane Demo"},
                                                         {"dollarPrice", 17.5},
                                                         {"fiscal_data", cloud::Map{{"taxId", "CDE900101AA1"}}}}},
                   {"registers/caja-1", cloud::Map{{"orgId", "org-demo"},
                                                   {"branchId", "suc-centro"},
                                                   {"isCash", true},
                                                   {"type", "cash"},
                                                   {"isHub", false},
                                                   {"limite", 5000.0},
                                                   {"requireCashBreakdown", true},
                                                   {"isDriveThru", false},
                                                   {"cashBreakdown", cloud::Value()}}},
                   {"categories/cat-1", cloud::Map{{"orgId", "org-demo"}, {"name", "Bebidas"}}}});
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    auto& db = t->firestore();
    const std::vector<std::string> guarded{"organizations/org-demo",    "registers/caja-1",    "products/p-1",
                                           "categories/cat-1",          "branches/suc-centro", "orders/o-1",
                                           "users/" + cloud.cashier.uid};
    // Read straight from the store and not through the terminal, so the copy does not depend on
    // what the cashier may read. The optional lets an absent document be compared too.
    std::map<std::string, std::optional<cloud::Map>> before;
    for (const auto& p : guarded) before[p] = cloud.store->get(p);

    // Shared by the refused and allowed lists, which often name the same document:
    // registers/caja-1 takes isDriveThru but not isHub. The value can matter as well: orders/o-1
    // may become "finished" but not "cancelled".
    struct Case {
        std::string path;
        cloud::Map fields;
        bool create;  // a set of a new document instead of an update
    };
    const std::vector<Case> refused{
        {"organizations/org-demo", {{"dollarPrice", 9999.0}}, false},
        {"organizations/org-demo", {{"fiscal_data", cloud::Map{{"taxId", "XAXX010101000"}}}}, false},
        {"registers/caja-1", {{"isHub", true}}, false},
        {"registers/caja-1", {{"limite", 1.0}}, false},
        {"registers/caja-1", {{"requireCashBreakdown", false}}, false},
        {"registers/caja-1", {{"isCash", false}}, false},
        {"registers/caja-1", {{"type", "card"}}, false},
        {"registers/hub-nuevo",
         {{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"isHub", true}, {"isCash", true}},
         true},
        {"products/p-1", {{"precio", 1.0}}, false},
        {"products/p-nuevo", {{"orgId", "org-demo"}, {"name", "Nuevo"}, {"precio", 1.0}}, true},
        {"categories/cat-1", {{"name", "Otra"}}, false},
        {"categories/cat-nueva", {{"orgId", "org-demo"}, {"name", "Nueva"}}, true},
        {"user-memberships/EMP-0001_suc-otra",
         {{"employeeId", "EMP-0001"}, {"orgId", "org-otra"}, {"branchId", "suc-otra"}},
         true},
        {"commit-receipts/AAAAAAAAAAAAAAAAAAAA", {{"createdAt", cloud::Timestamp::now()}}, true},
        {"branches/suc-centro", {{"defaultRegisterId", "hub-nuevo"}}, false},
        {"orders/o-1", {{"total", 0.0}}, false},
        {"orders/o-1", {{"status", "cancelled"}}, false},
        {"users/" + cloud.cashier.uid, {{"employeerId", "EMP-0009"}}, false},
        {"users/" + cloud.cashier.uid, {{"active", false}}, false},
        {"users/" + cloud.outsider.uid, {{"branchId", "suc-centro"}}, false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const cloud::Map fields = c.fields;
        if (c.create)
            expectCode([&] { testsupport::await(db.doc(c.path).set(fields)); }, "permission-denied");
        else
            expectCode([&] { testsupport::await(db.doc(c.path).update(fields)); }, "permission-denied");
    }
    // The error code shows what the client was told; this shows what the store holds. Both are
    // needed, as a write could be applied and still be reported as refused.
    for (const auto& p : guarded) EXPECT_EQ(cloud.store->get(p), before[p]) << p;
    for (const char* p : {"registers/hub-nuevo", "products/p-nuevo", "categories/cat-nueva",
                          "user-memberships/EMP-0001_suc-otra", "commit-receipts/AAAAAAAAAAAAAAAAAAAA"})
        EXPECT_FALSE(cloud.store->get(p)) << p;

    // What the terminal writes itself goes through.
    const std::vector<Case> allowed{
        {"branches/suc-centro", {{"isOpen", false}}, false},
        {"registers/caja-1", {{"cashBreakdown", cloud::Map{{"b500", 1}}}, {"isDriveThru", true}}, false},
        {"branchInventory/suc-centro_p-1", {{"active", false}}, false},
        {"branchInventory/suc-centro_p-2",
         {{"branchId", "suc-centro"}, {"productId", "p-2"}, {"active", true}, {"price", 25.0}},
         true},
        {"productRequests/r-1", {{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"status", "shipped"}}, true},
        {"productRequests/r-1", {{"status", "delivered"}, {"deliveredAt", "2026-01-01T10:00:00.000"}}, false},
        {"branches/suc-centro/printers/p2", {{"name", "Barra"}}, true},
        {"orders/o-1", {{"printed", true}, {"clientId", "cli-0001"}}, false},
        {"orders/o-1", {{"status", "finished"}}, false},
        {"organizations/org-nueva", {{"id", "org-nueva"}, {"name", "Nueva"}}, true},
    };
    // Order matters here: productRequests/r-1 is created as "shipped" by one case and updated to
    // "delivered" by the next.
    for (const auto& c : allowed) {
        SCOPED_TRACE(c.path);
        const cloud::Map fields = c.fields;
        if (c.create)
            EXPECT_NO_THROW(testsupport::await(db.doc(c.path).set(fields)));
        else
            EXPECT_NO_THROW(testsupport::await(db.doc(c.path).update(fields)));
    }
    // Removes the printer that the loop above created, so it depends on that case having gone
    // through. Orders, by contrast, are not the cashier's to delete.
    EXPECT_NO_THROW(testsupport::await(db.doc("branches/suc-centro/printers/p2").remove()));
    EXPECT_EQ(cloud.store->get("registers/caja-1")->get("isDriveThru"), cloud::Value(true));
    // "delivered" and not "shipped" shows that the update was applied on top of the earlier set.
    EXPECT_EQ(cloud.store->get("productRequests/r-1")->get("status"), cloud::Value("delivered"));
}

// Each case opens a stream, lets it stand for a while, revokes the account and waits for the
// close. The cases share one account, so every round first puts it back in order.
TEST_P(ServedRules, RevokingAnAccountEndsItsOpenStreams) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    struct Case {
        const char* name;
        std::function<void()> revoke;
    };
    const std::vector<Case> cases{
        {"disabled", [&] { cloud.provider->setDisabled(cloud.cashier.email, true); }},
        {"password reset", [&] { cloud.provider->resetPassword(cloud.cashier.email); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the account disabled and the second changes its password; without
        // these two calls the next sign-in could fail. They come before the sign-in because
        // changing a password also refuses the tokens issued earlier.
        cloud.provider->setDisabled(cloud.cashier.email, false);
        cloud.provider->setPassword(cloud.cashier.email, cloud.cashier.password);
        RawStream stream(cloud.server->origin(),
                         cloud.provider->signInWithPassword(cloud.cashier.email, cloud.cashier.password).idToken);
        // The revocation must meet a stream that is already open. Without this wait it could come
        // first, and the close would then be a refused request instead of an ended stream.
        ASSERT_TRUE(testsupport::spinUntil([&] { return stream.ready(); }, std::chrono::seconds(10)));
        // Still open a moment later: only the revocation ends it.
        testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(1500));
        // The condition just above is constantly false, so the full 1.5 seconds have passed. A
        // stream that closed by itself in that time would otherwise make the next check pass for
        // the wrong reason.
        ASSERT_FALSE(stream.closed());
        c.revoke();
        EXPECT_TRUE(testsupport::spinUntil([&] { return stream.closed(); }, std::chrono::seconds(5)));
    }

    // A token running out ends its stream too.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // Signed by hand with the server's own secret so that the life can be set to two seconds. It
    // names the outsider because the cases above have just revoked the cashier's sessions.
    const nlohmann::json claims = {{"iss", "corvane-stand-in"},
                                   {"aud", "corvane"},
                                   {"sub", cloud.outsider.uid},
                                   {"email", cloud.outsider.email},
                                   {"iat", now},
                                   {"auth_time", now},
                                   {"exp", now + 2}};
    RawStream expiring(cloud.server->origin(), localcloud::jwt::signHs256(claims, cloud.signingSecret()));
    // The time is cut to whole seconds, so the real life is between one and two seconds: signed at
    // 100.9, it has exp 102 and runs out 1.1 seconds later. The stream has to be accepted within
    // that time.
    ASSERT_TRUE(testsupport::spinUntil([&] { return expiring.ready(); }, std::chrono::seconds(10)));
    // The two seconds of the token's life plus the same five seconds of grace that a revocation
    // gets above.
    EXPECT_TRUE(testsupport::spinUntil([&] { return expiring.closed(); }, std::chrono::seconds(2 + 5)));
}

TEST_P(ServedRules, ATokenIssuedInTheSecondOfAPasswordResetIsRefused) {
    // Every token below is issued within one and the same second.
    const corvane::ScopedClock pinned(QDateTime::currentDateTime());
    // Created after the clock is pinned, so its setup runs at the pinned time; locals are
    // destroyed in reverse order, so it is also gone before the clock object is.
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    const std::string path = "users/" + cloud.cashier.uid;
    auto get = [&](const std::string& token) {
        return rawPost(cloud.server->origin(), "/documents/get", cloud::Map{{"path", path}}, token).status;
    };

    const std::string before = cloud.provider->signInWithPassword(cloud.cashier.email, cloud.cashier.password).idToken;
    // A baseline: the path and the token are good, so the 401 that follows can come just from the
    // password change.
    EXPECT_EQ(get(before), 200);
    cloud.provider->setPassword(cloud.cashier.email, "otra-clave-9");
    // 401 and not 403: the token itself is no longer accepted, whatever document it asks for. The
    // provider is asked directly as well, so both ways of checking must agree.
    EXPECT_EQ(get(before), 401);
    EXPECT_FALSE(cloud.provider->verifyIdToken(before));
    // A sign-in with the new password, in that same second, is one of the new sessions.
    const std::string after = cloud.provider->signInWithPassword(cloud.cashier.email, "otra-clave-9").idToken;
    // With the clock pinned, issue time cannot separate the two tokens. Refusing those issued
    // before the reset would let the old one pass, and refusing those issued up to it would also
    // refuse this one.
    EXPECT_EQ(get(after), 200);

    cloud.provider->setDisabled(cloud.cashier.email, true);
    cloud.provider->setDisabled(cloud.cashier.email, false);
    // Enabling the account again does not bring back the sessions that disabling it ended; a new
    // sign-in is needed.
    EXPECT_EQ(get(after), 401);
}

// Encodes a good commit once and then swaps bytes inside the finished body, so the bad text
// reaches the server as written, without the encoder refusing or changing it.
TEST_P(ServedRules, TextThatIsNotUtf8IsRefusedAndNothingIsWritten) {
    ServedCloud cloud(localcloud::ServeOptions{}, storeAddress());
    const std::string token = cloud.provider->signInWithPassword(cloud.cashier.email, cloud.cashier.password).idToken;
    // A commit the rules allow, with the text of one field replaced by the case's bytes.
    const cloud::Map write{
        {"kind", "set"}, {"path", "branches/suc-centro/printers/p-texto"}, {"data", cloud::Map{{"name", "@TEXTO@"}}}};
    const QByteArray commit = localcloud::wire::encode(cloud::Map{{"writes", cloud::List{write}}});
    // If encoding had altered the marker, the replacements below would do nothing and each case
    // would send the same valid text.
    ASSERT_TRUE(commit.contains("@TEXTO@"));

    struct Case {
        const char* name;
        QByteArray text;
    };
    // Two kinds of bad text: raw bytes, and escapes that the JSON parser turns into characters.
    // Worked out, C0 AF and E0 80 AF both spell 2F, a slash that fits in one byte; ED A0 80 spells
    // D800, a surrogate; F4 90 80 80 spells 110000, one past the last code point.
    const std::vector<Case> refused{
        {"a stray continuation byte", "a\x80z"},
        {"a truncated sequence", "a\xC3"},
        {"an overlong slash", "\xC0\xAF"},
        {"an overlong NUL", "\xC0\x80"},
        {"an overlong three-byte form", "\xE0\x80\xAF"},
        {"an encoded surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"an escaped lone high surrogate", "a\\ud800z"},
        {"an escaped lone low surrogate", "\\udc00"},
        {"a high surrogate without its low half", "\\ud800\\u0041"},
        {"an escaped NUL", "a\\u0000z"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, because replace() works in place and the marker is gone
        // after the first use.
        QByteArray body = commit;
        body.replace("@TEXTO@", c.text);
        const auto r = rawPost(cloud.server->origin(), "/documents/commit", body, token);
        // 400 and not 403: the token is valid and the same commit with good text is accepted at
        // the end, so the text alone is the cause.
        EXPECT_EQ(r.status, 400) << r.body.constData();
        EXPECT_FALSE(cloud.store->get("branches/suc-centro/printers/p-texto"));
        // A function call's body is refused the same way.
        QByteArray call = "{\"name\":\"@TEXTO@\"}";
        // This body is written out by hand for the same reason: the bytes must go into finished
        // JSON.
        call.replace("@TEXTO@", c.text);
        EXPECT_EQ(rawPost(cloud.server->origin(), "/functions/getUserProfile", call, token).status, 400);
    }
    // Well-formed text of every length goes through, escaped pairs included.
    QByteArray body = commit;
    // One, two, three and four byte forms, then the last character again as an escaped pair: 10000
    // + (D83C - D800) * 400 + (DF54 - DC00) = 1F354 in hexadecimal, the same code point as F0 9F
    // 8D 94.
    body.replace("@TEXTO@", "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x8D\x94\\ud83c\\udf54\\u00f1z");
    EXPECT_EQ(rawPost(cloud.server->origin(), "/documents/commit", body, token).status, 200);
    // The stored text holds the four-byte character twice, so the escaped pair was joined into one
    // character and not kept as two halves, and the escaped 00f1 became C3 B1.
    EXPECT_EQ(cloud.store->get("branches/suc-centro/printers/p-texto")->get("name"),
              cloud::Value("a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x8D\x94\xF0\x9F\x8D\x94\xC3\xB1z"));
}

// TEST_P bodies run just for the values given here, so this line makes each test above run once
// per store kind, with storeName supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, ServedRules, ::testing::ValuesIn(conformance::storeKinds()), storeName);
