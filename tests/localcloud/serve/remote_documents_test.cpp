// The terminal's network backends against a served cloud: documents keep their kinds, queries answer as
// the store does, listeners see other terminals' writes, transactions conflict and retry.
#include "cloud/document_backend.h"
#include "localcloud/net/http_client.h"
#include "localcloud/net/wire.h"
#include "localcloud/store/document_codec.h"
#include "remote_fixture.h"

#include <atomic>
#include <future>

using namespace remotetest;

namespace {

// An order in the branch and organisation of the fixture's cashier, so the cashier's queries can
// see it. Number and time are the caller's, since the tests sort and filter by them.
cloud::Map orderDoc(const std::string& id, int number, cloud::Timestamp ts) {
    return cloud::Map{{"id", id},      {"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"status", "pending"},
                      {"total", 10.0}, {"timestamp", ts},     {"orderNumber", number}};
}

}  // namespace

// Writes through a terminal and checks both ends: what the terminal reads back, and what the
// server's store holds.
TEST(RemoteDocuments, ReadsAndWritesKeepValueKinds) {
    ServedCloud cloud;
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    auto& db = t->firestore();

    // The 123 ms at the end would be lost if a time were cut to whole seconds on its way.
    const cloud::Timestamp ts = cloud::Timestamp::fromMillis(1740858300123);
    // Values that are easily confused: 20.0 must not come back as an integer, and a string that
    // looks like a date must not become a timestamp. The nested list mixes integer, real, null and
    // boolean.
    cloud::Map data{{"orgId", "org-demo"},
                    {"int", 3},
                    {"real", 20.0},
                    {"ts", ts},
                    {"iso", "2025-03-01T13:45:00.000"},
                    {"nested", cloud::Map{{"a", cloud::List{1, 2.5, nullptr, true}}}}};
    testsupport::await(db.doc("branches/suc-centro/printers/c-1").set(data));
    const cloud::DocumentSnapshot snap = testsupport::await(db.doc("branches/suc-centro/printers/c-1").get());
    ASSERT_TRUE(snap.exists());
    EXPECT_TRUE(snap.get("int").isInt());
    EXPECT_TRUE(snap.get("real").isDouble());
    EXPECT_TRUE(snap.get("ts").isTimestamp());
    EXPECT_EQ(snap.get("ts").asTimestamp(), ts);
    EXPECT_TRUE(snap.get("iso").isString());
    // Compares the whole map, which also covers the nested list that the single checks leave out.
    EXPECT_EQ(snap.data(), data);

    // Merge, update (dotted), delete; the server's own store sees each.
    cloud::Map merge{{"extra", "x"}};
    // With merge the fields not named here stay. A plain set() would leave "extra" alone in the
    // document.
    testsupport::await(db.doc("branches/suc-centro/printers/c-1").set(merge, cloud::SetOptions{.merge = true}));
    // The dot makes the key a path: it sets b inside the map "nested", not a field called
    // "nested.b".
    cloud::Map update{{"nested.b", 7}};
    testsupport::await(db.doc("branches/suc-centro/printers/c-1").update(update));
    // Read past the terminal, so the check does not depend on the decoding tested above.
    auto stored = cloud.store->get("branches/suc-centro/printers/c-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get("extra").asString(), "x");
    EXPECT_EQ(stored->get("nested").asMap().get("b").asInt(), 7);
    // Untouched by both writes, so neither of them replaced the document.
    EXPECT_EQ(stored->get("int").asInt(), 3);

    // Updating a missing document fails "not-found", as in-process.
    try {
        cloud::Map f{{"x", 1}};
        testsupport::await(db.doc("branches/suc-centro/printers/none").update(f));
        // Without this line an update that wrongly succeeded would let the test pass.
        FAIL() << "update of a missing document succeeded";
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "not-found");
    }
    testsupport::await(db.doc("branches/suc-centro/printers/c-1").remove());
    EXPECT_FALSE(cloud.store->get("branches/suc-centro/printers/c-1"));
}

// Runs each query twice, through the terminal and directly on the server's store, and expects the
// same documents in the same order.
TEST(RemoteDocuments, QueriesAnswerAsTheStoreDoes) {
    ServedCloud cloud;
    const cloud::Timestamp base = cloud::Timestamp::fromMillis(1740858300000);
    std::vector<std::pair<std::string, cloud::Map>> docs;
    // Thirty orders numbered 0 to 29, one second (1000000 microseconds) apart, so number and time
    // rise together.
    for (int i = 0; i < 30; ++i)
        docs.emplace_back("orders/q-" + std::to_string(i),
                          orderDoc("q-" + std::to_string(i), i, {base.micros + i * 1000000}));
    cloud.bulkSet(docs);
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);

    struct Case {
        const char* name;
        cloud::QuerySpec querySpec;
    };
    // Puts a query together without a client, so that exactly the same spec can be given to both
    // sides.
    auto querySpec = [](std::vector<cloud::Filter> f, std::vector<cloud::OrderBy> o, std::optional<int> limit) {
        cloud::QuerySpec q;
        q.collectionPath = "orders";
        q.filters = std::move(f);
        q.orderBy = std::move(o);
        q.limit = limit;
        return q;
    };
    // Of the orders made here, the range takes 5 to 11, newest first, because its upper end at 12
    // s is exclusive. The "in" list finds 3 and 4 while 99 matches none of them. The last case
    // cuts a descending sort to four.
    const std::vector<Case> cases{
        {"day range", querySpec({{"branchId", cloud::Op::Eq, "suc-centro"},
                                 {"timestamp", cloud::Op::Ge, cloud::Timestamp{base.micros + 5000000}},
                                 {"timestamp", cloud::Op::Lt, cloud::Timestamp{base.micros + 12000000}}},
                                {{"timestamp", true}}, std::nullopt)},
        {"in",
         querySpec({{"branchId", cloud::Op::Eq, "suc-centro"}, {"orderNumber", cloud::Op::In, cloud::List{3, 4, 99}}},
                   {}, std::nullopt)},
        {"order and limit", querySpec({{"branchId", cloud::Op::Eq, "suc-centro"}}, {{"orderNumber", true}}, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A backend call blocks its caller: made off the test's (UI) thread, as the database client does.
        const auto remote = std::async(std::launch::async, [&] { return t->documents().query(c.querySpec); }).get();
        // The expected answer is computed, not written down, so orders already in the fixture do
        // no harm.
        const auto local = cloud.store->query(c.querySpec);
        // Has to stop the test on a difference, because the loop reads both lists by the same
        // index.
        ASSERT_EQ(remote.size(), local.size());
        for (std::size_t i = 0; i < local.size(); ++i) {
            EXPECT_EQ(remote[i].path(), local[i].path());
            EXPECT_EQ(remote[i].data(), local[i].data());
        }
    }
}

// Terminal a only listens. The writes come from terminal b and then from the server's own store,
// and each must reach a without a new read.
TEST(RemoteDocuments, ListenersSeeOtherTerminalsWrites) {
    ServedCloud cloud;
    auto a = cloud.terminal("a");
    auto b = cloud.terminal("b");
    ServedCloud::signIn(*a, cloud.cashier);
    ServedCloud::signIn(*b, cloud.cashier);

    // Keeps each snapshot in order of arrival, so the test can look at the first and the latest
    // and count them.
    std::vector<cloud::QuerySnapshot> seen;
    auto reg = a->firestore()
                   .collection("orders")
                   .where("branchId", cloud::Op::Eq, "suc-centro")
                   .onSnapshot([&](const cloud::QuerySnapshot& s) { seen.push_back(s); });
    std::vector<cloud::DocumentSnapshot> branchSeen;
    auto reg2 = a->firestore().doc("branches/suc-centro").onSnapshot([&](const cloud::DocumentSnapshot& s) {
        branchSeen.push_back(s);
    });

    // Both listeners must have delivered their first result before b writes, or the change could
    // already be part of that first result.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !seen.empty() && !branchSeen.empty(); }, std::chrono::seconds(10)));
    // The fixture has one order in this branch, o-1, and a first snapshot reports it as a change
    // too.
    EXPECT_EQ(seen[0].size(), 1u);
    EXPECT_EQ(seen[0].docChanges().size(), 1u);
    EXPECT_TRUE(branchSeen[0].get("isOpen").asBool());

    // Terminal b marks the order finished and closes the branch; a hears both.
    cloud::Map status{{"status", "finished"}};
    // The wait ends when b's write is done. The news to a travels separately, which is why the
    // test waits for it again below.
    testsupport::await(b->firestore().doc("orders/o-1").update(status));
    cloud::Map closed{{"isOpen", false}};
    testsupport::await(b->firestore().doc("branches/suc-centro").update(closed));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return seen.size() >= 2 && branchSeen.size() >= 2; }, std::chrono::seconds(10)));
    const auto& last = seen.back();
    // Checked before indexing, since the next lines take the first change.
    ASSERT_EQ(last.docChanges().size(), 1u);
    EXPECT_EQ(last.docChanges()[0].type, cloud::ChangeType::Modified);
    EXPECT_EQ(last.docs()[0].get("status").asString(), "finished");
    EXPECT_FALSE(branchSeen.back().get("isOpen").asBool());

    // A new order written by the functions' store shows up as Added; after remove() nothing more comes.
    cloud.store->commit({cloud::DocumentWrite{cloud::DocumentWrite::Kind::Set, "orders/o-2",
                                              orderDoc("o-2", 2, cloud::Timestamp::now())}});
    // Waits for the size, o-1 and o-2, and not for a number of snapshots.
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.back().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(seen.back().docChanges().at(0).type, cloud::ChangeType::Added);
    reg.remove();
    // Taken after remove(), so whatever arrived before it is not held against it.
    const std::size_t count = seen.size();
    cloud.store->commit({cloud::DocumentWrite{cloud::DocumentWrite::Kind::Set, "orders/o-3",
                                              orderDoc("o-3", 3, cloud::Timestamp::now())}});
    // That nothing comes cannot be waited for, so the event loop runs for 300 ms to give a stray
    // snapshot time to arrive.
    testsupport::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(seen.size(), count);
}

// A commit is refused if a document the body read has changed since, and the body then runs again
// from the start. One body loses once and then wins, the other loses every time.
TEST(RemoteDocuments, TransactionsConflictAndRetry) {
    ServedCloud cloud;
    // Documents a cashier may write (a branch's printers).
    cloud.bulkSet({{"branches/suc-centro/printers/p-1", cloud::Map{{"stock", 3}}},
                   {"branches/suc-centro/printers/p-2", cloud::Map{{"stock", 10}}}});
    auto a = cloud.terminal("a");
    auto b = cloud.terminal("b");
    ServedCloud::signIn(*a, cloud.cashier);
    ServedCloud::signIn(*b, cloud.cashier);

    // While a's body runs, b changes what a read: a's commit fails "aborted" and the body runs again.
    int runs = 0;
    // May run more than once, so it must compute everything from what it reads in that run. runs
    // lives outside to count the attempts.
    auto fn = [&](cloud::Transaction& tx) -> cloud::Value {
        ++runs;
        const auto ref = a->firestore().doc("branches/suc-centro/printers/p-1");
        const auto snap = tx.get(ref);
        // Interferes in the first run only. Otherwise each retry would lose again.
        if (runs == 1) {
            cloud::Map f{{"stock", 100}};
            testsupport::await(b->firestore().doc("branches/suc-centro/printers/p-1").update(f));
        }
        // The first run read 3 and tries to write 2, which is refused. The second reads 100 and
        // writes 99.
        cloud::Map f{{"stock", snap.get("stock").asInt() - 1}};
        tx.update(ref, f);
        return snap.get("stock").asInt();
    };
    // Brings back the value of the run that was committed, 100, and not the 3 read by the first.
    const cloud::Value before = testsupport::await(a->firestore().runTransaction(fn));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(before.asInt(), 100);
    EXPECT_EQ(cloud.store->get("branches/suc-centro/printers/p-1")->get("stock").asInt(), 99);

    // Attempts are bounded: a body that always loses fails "aborted" after maxAttempts.
    int attempts = 0;
    // Lets b write between its own read and its commit in every run, with a new value each time:
    // 11, 21, 31.
    auto loser = [&](cloud::Transaction& tx) -> cloud::Value {
        ++attempts;
        const auto ref = a->firestore().doc("branches/suc-centro/printers/p-2");
        tx.get(ref);
        cloud::Map f{{"stock", attempts * 10 + 1}};
        testsupport::await(b->firestore().doc("branches/suc-centro/printers/p-2").update(f));
        // This 0 must never reach the store.
        tx.update(ref, cloud::Map{{"stock", 0}});
        return {};
    };
    cloud::TransactionOptions options;
    // The small bound and the 5 ms wait keep a transaction that is meant to fail short.
    options.maxAttempts = 3;
    options.attemptWait = std::chrono::milliseconds(5);
    try {
        testsupport::await(a->firestore().runTransaction(loser, options));
        // Reached only if the commit went through, which would mean a conflict was missed.
        FAIL() << "a transaction that always conflicts committed";
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "aborted");
    }
    EXPECT_EQ(attempts, 3);
    // The value from b's third write, 3 * 10 + 1, so none of a's three attempts left its 0.
    EXPECT_EQ(cloud.store->get("branches/suc-centro/printers/p-2")->get("stock").asInt(), 31);
}

// Two terminals claim the same order at once, and only the one whose commit comes first may print
// it.
TEST(RemoteDocuments, PrintClaimIsWonOnce) {
    ServedCloud cloud;
    auto a = cloud.terminal("a");
    auto b = cloud.terminal("b");
    ServedCloud::signIn(*a, cloud.cashier);
    ServedCloud::signIn(*b, cloud.cashier);
    // Returns whether this terminal won. The answer is true only if its own transaction set the
    // flag.
    auto claim = [](cloud::Firestore& db, const std::string& id) {
        auto fn = [&db, id](cloud::Transaction& tx) -> cloud::Value {
            const auto ref = db.doc("orders/" + id);
            const auto snap = tx.get(ref);
            // An order without the field counts as not printed. A missing order cannot be claimed,
            // so it gives false and not an error.
            if (!snap.exists() || snap.get("printed").boolOr(false)) return false;
            tx.update(ref, cloud::Map{{"printed", true}});
            return true;
        };
        return testsupport::await(db.runTransaction(fn)).asBool();
    };
    // Interleaved on purpose: b claims between a's read and a's commit.
    bool bWon = false;
    // First run: a reads the order as unprinted, b claims it, and a's commit fails because its
    // read is out of date. Second run: a reads printed as true and returns false without writing.
    auto aFn = [&](cloud::Transaction& tx) -> cloud::Value {
        const auto ref = a->firestore().doc("orders/o-1");
        const auto snap = tx.get(ref);
        if (snap.get("printed").boolOr(false)) return false;
        // b's claim runs to its end here, inside a's transaction. Once b has won, the guard keeps
        // a further run from claiming again.
        if (!bWon) bWon = claim(b->firestore(), "o-1");
        tx.update(ref, cloud::Map{{"printed", true}});
        return true;
    };
    // The result of a's last run. The true returned by the first one is dropped together with its
    // failed commit.
    const bool aWon = testsupport::await(a->firestore().runTransaction(aFn)).asBool();
    EXPECT_TRUE(bWon);
    EXPECT_FALSE(aWon);
    EXPECT_TRUE(cloud.store->get("orders/o-1")->get("printed").asBool());
}

// Speaks to the server directly, because sending the same commit twice takes control over the
// request itself.
TEST(RemoteDocuments, AResentCommitIsTakenAsDone) {
    ServedCloud cloud;
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    // A token from a real sign-in, so that the raw requests below pass as the cashier's.
    const std::string token = testsupport::await(t->auth().getIdToken()).toStdString();
    localcloud::net::BlockingHttpClient http{QUrl(cloud.server->origin())};
    const localcloud::net::BlockingHttpClient::Headers auth{
        {"Authorization", "Bearer " + QByteArray::fromStdString(token)}};

    // The print claim as a terminal sends it: what it read, what it writes, and its commit id.
    const auto version = localcloud::wire::versionOf(cloud.store->get("orders/o-1"));
    // The version under "reads" is that of the order before the claim. The server compares it at
    // the commit, and the commit id is what lets it recognise a repeat.
    const cloud::Map claim{
        {"writes", cloud::List{localcloud::wire::writeToMap(
                       {cloud::DocumentWrite::Kind::Update, "orders/o-1", cloud::Map{{"printed", true}}})}},
        {"reads", cloud::List{cloud::Map{{"path", "orders/o-1"}, {"version", version}}}},
        {"commitId", "ResentCommit0123456789"}};
    // Encoded once, so both requests carry the same bytes, commit id included.
    const QByteArray body = localcloud::wire::encode(claim);
    // This commit changes the order, so the version in the body is out of date from here on.
    EXPECT_EQ(http.post("/documents/commit", body, localcloud::wire::kContentType, auth).status, 200);
    // Its answer was lost and it comes again: the order changed since (by this very commit), yet it is done.
    EXPECT_EQ(http.post("/documents/commit", body, localcloud::wire::kContentType, auth).status, 200);
    // Another commit with the same reads but a new id is a real conflict.
    cloud::Map other = claim;
    // The copy keeps the old version under "reads". With the id unknown, the version check decides
    // this time.
    other.set("commitId", "AnotherCommit0123456789");
    const auto r =
        http.post("/documents/commit", localcloud::wire::encode(other), localcloud::wire::kContentType, auth);
    // Status 409 carries the code "aborted", the same one that makes a transaction run its body
    // again.
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(localcloud::wire::errorFromBody(r.body)->code(), "aborted");
    EXPECT_TRUE(cloud.store->get("orders/o-1")->get("printed").asBool());
}

// A busy day through the stream: another terminal's write reaches a listener on the day's 300 orders as
// that one order, read once on the server and sent alone, not the day's result again.
TEST(RemoteDocuments, AListenerOnABusyDayGetsOnlyTheChangedOrder) {
    ServedCloud cloud;
    // All times below are taken from this one value, so the orders and the query's range cannot
    // drift apart.
    const cloud::Timestamp now = cloud::Timestamp::now();
    std::vector<std::pair<std::string, cloud::Map>> day;
    // One millisecond (1000 microseconds) apart, so the oldest is 299 ms old and all lie well
    // inside the hour before now.
    for (int i = 0; i < 300; ++i)
        day.emplace_back("orders/d-" + std::to_string(i),
                         orderDoc("d-" + std::to_string(i), 10 + i, cloud::Timestamp{now.micros - i * 1000}));
    cloud.bulkSet(day);
    auto a = cloud.terminal("a");
    auto b = cloud.terminal("b");
    ServedCloud::signIn(*a, cloud.cashier);
    ServedCloud::signIn(*b, cloud.cashier);
    // One hour to each side of now. The LL matters: 3600 * 1000000 is 3.6 thousand million, more
    // than a 32-bit int can hold.
    const cloud::Query dayOrders =
        a->firestore()
            .collection("orders")
            .where("branchId", cloud::Op::Eq, "suc-centro")
            .where("timestamp", cloud::Op::Ge, cloud::Timestamp{now.micros - 3600LL * 1000000})
            .where("timestamp", cloud::Op::Le, cloud::Timestamp{now.micros + 3600LL * 1000000});
    std::vector<cloud::QuerySnapshot> seen;
    auto reg = dayOrders.onSnapshot([&](const cloud::QuerySnapshot& s) { seen.push_back(s); });
    ASSERT_TRUE(testsupport::spinUntil([&] { return !seen.empty(); }, std::chrono::seconds(10)));
    // The 300 orders made here and the fixture's own o-1.
    ASSERT_EQ(seen[0].size(), 301u);
    testsupport::spinFor(std::chrono::milliseconds(200));  // the server's look at the seeding commit has passed

    // Taken after the first result has arrived and the stream has gone quiet, so the difference
    // counts the work for the single update only.
    const std::uint64_t decodes = localcloud::store::decodeCount();
    cloud::Map printed{{"printed", true}};
    testsupport::await(b->firestore().doc("orders/d-150").update(printed));
    // Waits for exactly two snapshots: the first result and the one for this update.
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.size() == 2; }, std::chrono::seconds(10)));
    // Every decode in this process counts: the server's reads and the messages on both terminals.
    EXPECT_LT(localcloud::store::decodeCount() - decodes, 20u);
    // One change among 301 documents, although the snapshot still shows the whole result.
    ASSERT_EQ(seen[1].docChanges().size(), 1u);
    EXPECT_EQ(seen[1].docChanges()[0].type, cloud::ChangeType::Modified);
    EXPECT_EQ(seen[1].docChanges()[0].doc.path(), "orders/d-150");
    // The terminal orders the result as the store does.
    const auto fresh = cloud.store->query(dayOrders.querySpec());
    // The store answers the listener's own spec afresh. The listener's result, brought up to date
    // by one change, must equal it in size, order and content.
    ASSERT_EQ(seen[1].size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(seen[1].docs()[i].path(), fresh[i].path());
        EXPECT_EQ(seen[1].docs()[i].data(), fresh[i].data());
    }
}

// An answer that comes in many pieces has to be put together completely before it is decoded.
TEST(RemoteDocuments, LargeResultsArriveWhole) {
    ServedCloud cloud;
    // About 400 KiB of answer: far more than one read of the socket brings.
    std::vector<std::pair<std::string, cloud::Map>> docs;
    // 200 names of 2000 characters make 400000 bytes. The letter changes with i, so neighbouring
    // documents differ in content.
    for (int i = 0; i < 200; ++i)
        docs.emplace_back("products/big-" + std::to_string(i),
                          cloud::Map{{"orgId", "org-demo"}, {"name", std::string(2000, 'a' + i % 26)}, {"n", i}});
    cloud.bulkSet(docs);
    auto t = cloud.terminal();
    ServedCloud::signIn(*t, cloud.cashier);
    // Repeated on the same terminal, so an answer that was not read to its end could show up in
    // the next round.
    for (int round = 0; round < 3; ++round) {
        const auto snap =
            testsupport::await(t->firestore().collection("products").where("orgId", cloud::Op::Eq, "org-demo").get());
        // The 200 made here and the two products of the fixture.
        ASSERT_EQ(snap.size(), 202u);
    }
}
