// What every document store must do alike, run against each store: value kinds, writes, queries,
// transactions across handles, live listeners fed by another handle's commits.
#include "cloud/document_rules.h"
#include "localcloud/store/document_codec.h"
#include "store_targets.h"
#include "support/event_loop.h"

#include <atomic>
#include <thread>

using cloud::DocumentWrite;
using cloud::Map;
using cloud::Value;

namespace {

// Runs each test body once per store kind, with a new StoreTarget and one open handle made in
// SetUp. Documents go in through commits on that handle. Results come back either by direct reads,
// often through a second handle from target->open(), or as snapshots that listeners append to
// vectors while the test spins the event loop. Waits for an expected delivery end as soon as it
// arrives, while checks that nothing arrives have to sit out a fixed time.
class StoreConformance : public ::testing::TestWithParam<std::string> {
protected:
    // A skip or a failed assertion here keeps the test body from running, so bodies may use target
    // and store without checking them. The skip comes before the target is built, because without
    // a server setting there is nothing to open.
    void SetUp() override {
        if (GetParam() == "postgresql" && conformance::postgresServer().empty())
            GTEST_SKIP() << "CORVANE_TEST_POSTGRES is not set (scripts/test.sh starts a throwaway cluster)";
        target = std::make_unique<conformance::StoreTarget>(GetParam());
        ASSERT_TRUE(target->available());
        store = target->open();
    }

    // Replaces the whole document, in a commit of its own.
    void put(const std::string& path, Map data) {
        store->commit({DocumentWrite{DocumentWrite::Kind::Set, path, std::move(data)}});
    }

    // Keeps the order of the input, so comparing the result with a literal list also checks
    // sorting.
    static std::vector<std::string> paths(const std::vector<cloud::DocumentSnapshot>& docs) {
        std::vector<std::string> out;
        for (const auto& d : docs) out.push_back(d.path());
        return out;
    }

    // Declared before store: members are destroyed in reverse order, so the fixture lets go of its
    // handle before the target goes away.
    std::unique_ptr<conformance::StoreTarget> target;
    std::shared_ptr<cloud::DocumentBackend> store;
};

Map order(const std::string& branch, std::int64_t micros, int number, const std::string& status = "pending") {
    return Map{{"branchId", branch},    {"orgId", "org-demo"}, {"timestamp", cloud::Timestamp{micros}},
               {"orderNumber", number}, {"total", 10.5},       {"status", status}};
}

}  // namespace

TEST_P(StoreConformance, KeepsValueKindsAndKeyOrder) {
    // Each entry is a value that a careless encoding would change. 20.0 could come back as an
    // integer, 9007199254740993 is 2^53 + 1 and would round to ...992 as a double, and "iso" is
    // text that looks like a time. The "$odd" key begins with a character an encoding might
    // reserve, and the keys are deliberately not in alphabetical order.
    const Map data{{"z", "text"},
                   {"int", 3},
                   {"whole", 20.0},
                   {"big", std::int64_t{9007199254740993}},
                   {"t", true},
                   {"n", nullptr},
                   {"ts", cloud::Timestamp{1740858300123456}},
                   {"iso", "2025-03-01T13:45:00.000"},
                   {"list", cloud::List{1, 2.5, "x", cloud::Map{{"$odd", 1}}}},
                   {"map", Map{{"b", 1}, {"a", Map{{"deep", -0.25}}}}}};
    put("things/a", data);
    // Read through a second handle, so the value has to come from the shared store and not from
    // anything the writing handle kept.
    const auto back = target->open()->get("things/a");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
    // Key order gets its own check, so the test does not depend on whether map equality looks at
    // order.
    EXPECT_EQ(back->keys(), data.keys());
    EXPECT_TRUE(back->get("whole").isDouble());
    EXPECT_TRUE(back->get("int").isInt());
    EXPECT_EQ(back->get("big").asInt(), 9007199254740993);
    EXPECT_TRUE(back->get("ts").isTimestamp());
    EXPECT_TRUE(back->get("iso").isString());
    EXPECT_FALSE(store->get("things/missing"));
}

TEST_P(StoreConformance, WritesSetMergeUpdateDelete) {
    put("things/a", Map{{"x", 1}, {"m", Map{{"k", 1}, {"j", 2}}}});
    // Merge goes into nested maps: m.k becomes 5 while its sibling m.j keeps 2, and y is added.
    store->commit({DocumentWrite{DocumentWrite::Kind::Merge, "things/a", Map{{"m", Map{{"k", 5}}}, {"y", "new"}}}});
    auto a = store->get("things/a");
    EXPECT_EQ(a->get("m").asMap().get("k").asInt(), 5);
    EXPECT_EQ(a->get("m").asMap().get("j").asInt(), 2);
    EXPECT_EQ(a->get("y").asString(), "new");
    // In an Update a dotted key is a path, so this changes j inside m and creates no field named
    // "m.j".
    store->commit({DocumentWrite{DocumentWrite::Kind::Update, "things/a", Map{{"m.j", 7}}}});
    EXPECT_EQ(store->get("things/a")->get("m").asMap().get("j").asInt(), 7);
    // Set drops whatever it does not name: x, y and m go, leaving one field.
    store->commit({DocumentWrite{DocumentWrite::Kind::Set, "things/a", Map{{"only", true}}}});
    EXPECT_EQ(store->get("things/a")->size(), 1u);

    // An update of a missing document fails and a commit is all or nothing.
    try {
        // The valid write comes first on purpose. If writes were applied one by one, things/b
        // would exist by the time the second one fails.
        store->commit({DocumentWrite{DocumentWrite::Kind::Set, "things/b", Map{{"x", 1}}},
                       DocumentWrite{DocumentWrite::Kind::Update, "things/none", Map{{"x", 1}}}});
        ADD_FAILURE() << "update of a missing document succeeded";
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "not-found");
    }
    EXPECT_FALSE(store->get("things/b"));
    store->commit({DocumentWrite{DocumentWrite::Kind::Delete, "things/a", {}}});
    // Deleting a document that is already gone must succeed quietly, unlike updating one.
    store->commit({DocumentWrite{DocumentWrite::Kind::Delete, "things/a", {}}});
    EXPECT_FALSE(store->get("things/a"));
}

TEST_P(StoreConformance, QueriesFilterOrderAndLimit) {
    const std::int64_t day = 1740808800000000;  // a local midnight, in microseconds
    const std::int64_t hour = 3600LL * 1000000;
    put("orders/a", order("suc-centro", day + 1 * hour, 1));
    put("orders/b", order("suc-centro", day + 5 * hour, 2, "ready"));
    put("orders/c", order("suc-centro", day + 30 * hour, 3));
    put("orders/d", order("suc-otra", day + 2 * hour, 1));
    // Stores its time as text and its number as 2.0, and has no status. Read as local time, the
    // text would fall inside the day queried below, so only the difference in kind keeps it out of
    // the timestamp ranges.
    put("orders/e", Map{{"branchId", "suc-centro"}, {"timestamp", "2025-03-01T05:00:00.000"}, {"orderNumber", 2.0}});
    put("branches/suc-centro/printers/p1", Map{{"name", "Cocina"}, {"active", true}});
    put("branches/suc-otra/printers/p2", Map{{"name", "Barra"}, {"active", false}});
    // A collection group takes in every collection with that last name at whatever depth, so this
    // root-level printers document belongs in the expected result.
    put("printers/not-in-group-of-branches", Map{{"name", "x"}, {"active", true}});

    auto q = [](std::vector<cloud::Filter> f, std::vector<cloud::OrderBy> o = {}, std::optional<int> limit = {},
                std::string collection = "orders", bool group = false) {
        cloud::QuerySpec s;
        s.collectionPath = std::move(collection);
        s.collectionGroup = group;
        s.filters = std::move(f);
        s.orderBy = std::move(o);
        s.limit = limit;
        return s;
    };
    struct Case {
        const char* name;
        cloud::QuerySpec querySpec;
        std::vector<std::string> expected;
    };
    // In the first case a (+1 h) and b (+5 h) fall in the day, c (+30 h) is past it, d is another
    // branch's and e holds text. In the limit case the branch's numbers descend as 3, 2.0, 2, 1.
    // The tie between e and b is broken by path, also descending, so e precedes b and the limit of
    // 3 cuts off a.
    const std::vector<Case> cases{
        {"the day's orders of a branch, newest first",
         q({{"branchId", cloud::Op::Eq, "suc-centro"},
            {"timestamp", cloud::Op::Ge, cloud::Timestamp{day}},
            {"timestamp", cloud::Op::Lt, cloud::Timestamp{day + 24 * hour}}},
           {{"timestamp", true}}),
         {"orders/b", "orders/a"}},
        {"a timestamp range never matches text",
         q({{"timestamp", cloud::Op::Gt, cloud::Timestamp{0}}, {"branchId", cloud::Op::Eq, "suc-centro"}}),
         {"orders/a", "orders/b", "orders/c"}},
        {"integers and reals compare by value", q({{"orderNumber", cloud::Op::Eq, 2}}), {"orders/b", "orders/e"}},
        {"in", q({{"status", cloud::Op::In, cloud::List{"ready", "cancelled"}}}), {"orders/b"}},
        {"order and limit; ties by path",
         q({{"branchId", cloud::Op::Eq, "suc-centro"}}, {{"orderNumber", true}}, 3),
         {"orders/c", "orders/e", "orders/b"}},
        {"collection group",
         q({{"active", cloud::Op::Eq, true}}, {}, {}, "printers", true),
         {"branches/suc-centro/printers/p1", "printers/not-in-group-of-branches"}},
        {"subcollection", q({}, {}, {}, "branches/suc-otra/printers"), {"branches/suc-otra/printers/p2"}},
        {"nothing", q({{"branchId", cloud::Op::Eq, "suc-none"}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = paths(store->query(c.querySpec));
        // Without an orderBy or limit the case promises only which documents match, so the paths
        // are sorted before comparing. Ordered cases are compared as delivered.
        if (c.querySpec.orderBy.empty() && !c.querySpec.limit) std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_P(StoreConformance, TransactionsRollBackAndSerializeAcrossHandles) {
    put("counters/c", Map{{"n", 0}});
    // A failing body writes nothing and its failure comes back unchanged.
    try {
        store->runTransaction(
            [](cloud::TransactionReader& r) -> std::vector<DocumentWrite> {
                r.get("counters/c");
                throw cloud::Exception("already-exists", "mine");
            },
            {});
        ADD_FAILURE() << "the body's failure was lost";
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "already-exists");
        EXPECT_EQ(e.message(), "mine");
    }

    // Two handles (as two processes) increment and claim concurrently: no update is lost, each claim is won once.
    for (int i = 0; i < 20; ++i) put("claims/o" + std::to_string(i), Map{{"printed", false}});
    // Both worker threads add to this, hence the atomic.
    std::atomic<int> wins{0};
    auto worker = [&](std::shared_ptr<cloud::DocumentBackend> handle) {
        cloud::TransactionOptions options;
        // Both workers write the same counter document, so conflicts are expected; many attempts
        // with a short wait let each increment get through in the end.
        options.maxAttempts = 50;
        options.attemptWait = std::chrono::milliseconds(2);
        for (int i = 0; i < 20; ++i) {
            handle->runTransaction(
                [](cloud::TransactionReader& r) {
                    // The counter must be read through the transaction's reader. That ties the
                    // read to the commit, so a run that saw an old n is repeated instead of
                    // overwriting the other worker's increment.
                    const auto c = r.get("counters/c");
                    return std::vector<DocumentWrite>{
                        {DocumentWrite::Kind::Update, "counters/c", Map{{"n", c->get("n").asInt() + 1}}}};
                },
                options);
            bool won = false;
            handle->runTransaction(
                [&won, i](cloud::TransactionReader& r) {
                    const std::string path = "claims/o" + std::to_string(i);
                    // The body can run more than once. A first run may set won and then lose its
                    // commit; the rerun finds printed already true and must not leave the old true
                    // behind.
                    won = false;
                    if (r.get(path)->get("printed").asBool()) return std::vector<DocumentWrite>{};
                    won = true;
                    return std::vector<DocumentWrite>{{DocumentWrite::Kind::Update, path, Map{{"printed", true}}}};
                },
                options);
            // Counted only after runTransaction has returned, when the claim is committed, and
            // outside the body, where a rerun would count it twice.
            if (won) ++wins;
        }
    };
    // Each thread gets a handle of its own, so the stores must settle the conflicts between
    // handles rather than inside one.
    std::thread a(worker, target->open()), b(worker, target->open());
    a.join();
    b.join();
    // Two workers times 20 increments; a lower number means an update was lost.
    EXPECT_EQ(store->get("counters/c")->get("n").asInt(), 40);
    // There are 20 claims, so a higher number means both workers won the same one.
    EXPECT_EQ(wins.load(), 20);
}

TEST_P(StoreConformance, ListenersHearAnotherHandlesCommits) {
    put("orders/a", order("suc-centro", 1740858300000000, 1));
    // The callbacks append here without a lock, which relies on their running on this thread while
    // the loop spins. Both vectors are declared before the registrations and so outlive them.
    std::vector<cloud::QuerySnapshot> seen;
    std::vector<cloud::DocumentSnapshot> docSeen;
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "orders";
    querySpec.filters.push_back({"branchId", cloud::Op::Eq, "suc-centro"});
    // Ascending order keeps orders/a, number 1, at index 0 after orders/b joins; the docs()[0]
    // check below depends on that.
    querySpec.orderBy.push_back({"orderNumber", false});
    auto reg = store->listenQuery(
        querySpec, [&](const cloud::QuerySnapshot& s) { seen.push_back(s); }, nullptr);
    auto reg2 = store->listenDocument(
        "orders/a", [&](const cloud::DocumentSnapshot& s) { docSeen.push_back(s); }, nullptr);
    // The first snapshots come queued, never inside the registering call.
    EXPECT_TRUE(seen.empty());
    // Waits for both listeners, because the later conditions call back() on both vectors and that
    // needs at least one element.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !seen.empty() && !docSeen.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(paths(seen[0].docs()), std::vector<std::string>{"orders/a"});

    auto other = target->open();
    other->commit({DocumentWrite{DocumentWrite::Kind::Set, "orders/b", order("suc-centro", 1740858400000000, 2)}});
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.back().size() == 2; }, std::chrono::seconds(10)));
    // Changes are relative to the previous snapshot: orders/b alone is listed, although the result
    // holds two documents.
    ASSERT_EQ(seen.back().docChanges().size(), 1u);
    EXPECT_EQ(seen.back().docChanges()[0].type, cloud::ChangeType::Added);

    other->commit({DocumentWrite{DocumentWrite::Kind::Update, "orders/a", Map{{"status", "ready"}}}});
    // The two listeners are awaited separately, as the test assumes no order between their
    // deliveries.
    ASSERT_TRUE(testsupport::spinUntil([&] { return docSeen.back().get("status").stringOr("") == "ready"; },
                                       std::chrono::seconds(10)));
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.back().docs()[0].get("status").stringOr("") == "ready"; },
                                       std::chrono::seconds(10)));
    EXPECT_EQ(seen.back().docChanges()[0].type, cloud::ChangeType::Modified);

    // A write elsewhere in the collection that leaves the result alone delivers nothing.
    const std::size_t before = seen.size();
    other->commit({DocumentWrite{DocumentWrite::Kind::Set, "orders/x", order("suc-otra", 1740858400000000, 9)}});
    // This delete marks the end of the wait: its delivery must come, and a delivery caused by
    // orders/x would raise the count to before + 2.
    other->commit({DocumentWrite{DocumentWrite::Kind::Delete, "orders/b", {}}});
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.back().size() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().docChanges()[0].type, cloud::ChangeType::Removed);

    // Removed registrations hear nothing more.
    reg.remove();
    reg2.remove();
    const std::size_t count = seen.size(), docCount = docSeen.size();
    // Changes a document that both listeners were watching, so either would have reported it if
    // still registered.
    other->commit({DocumentWrite{DocumentWrite::Kind::Update, "orders/a", Map{{"status", "finished"}}}});
    testsupport::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(seen.size(), count);
    EXPECT_EQ(docSeen.size(), docCount);
}

// A busy day: a commit makes a listener on the day's orders read the documents the commit wrote, not
// the whole day again, and its result stays what the query itself answers.
TEST_P(StoreConformance, AListenerRereadsOnlyTheDocumentsACommitWrote) {
    constexpr std::int64_t kDay = 1740787200000000;  // 2025-03-01T00:00:00Z
    constexpr std::int64_t kSecond = 1000000;
    std::vector<DocumentWrite> day;
    // Orders sit on even seconds, from +2 s for o0 to +600 s for o299. That leaves odd seconds
    // free: +101 s falls between o49 (+100 s) and o50 (+102 s).
    for (int i = 0; i < 300; ++i)
        day.push_back({DocumentWrite::Kind::Set, "orders/o" + std::to_string(i),
                       order("suc-centro", kDay + (2 * i + 2) * kSecond, i)});
    // Same branch, one second before the day starts, so only the timestamp filter keeps it out.
    day.push_back({DocumentWrite::Kind::Set, "orders/yesterday", order("suc-centro", kDay - kSecond, 900)});
    store->commit(day);

    cloud::QuerySpec dayOrders;  // as the terminal asks for them
    dayOrders.collectionPath = "orders";
    // Both bounds are inclusive, so the upper one is the day's last microsecond.
    dayOrders.filters = {{"branchId", cloud::Op::Eq, "suc-centro"},
                         {"timestamp", cloud::Op::Ge, cloud::Timestamp{kDay}},
                         {"timestamp", cloud::Op::Le, cloud::Timestamp{kDay + 86400 * kSecond - 1}}};
    std::vector<cloud::QuerySnapshot> seen;
    auto reg = store->listenQuery(
        dayOrders, [&](const cloud::QuerySnapshot& s) { seen.push_back(s); }, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.size() == 1; }, std::chrono::seconds(10)));
    ASSERT_EQ(seen[0].size(), 300u);

    using Change = std::pair<cloud::ChangeType, std::string>;
    struct Step {
        const char* what;
        std::vector<DocumentWrite> writes;
        std::vector<Change> delivered;
    };
    // The steps build on each other: the result goes from 300 to 301, stays there for the payment,
    // drops to 299 and stays. Moving o8 to another branch counts as Removed although the document
    // still exists.
    const std::vector<Step> steps{
        {"a new order, between two others",
         {{DocumentWrite::Kind::Set, "orders/new", order("suc-centro", kDay + 101 * kSecond, 301)}},
         {{cloud::ChangeType::Added, "orders/new"}}},
        {"an order paid",
         {{DocumentWrite::Kind::Update, "orders/o7", Map{{"status", "finished"}}}},
         {{cloud::ChangeType::Modified, "orders/o7"}}},
        {"an order moved to another branch and one deleted, in one commit",
         {{DocumentWrite::Kind::Update, "orders/o8", Map{{"branchId", "suc-otra"}}},
          {DocumentWrite::Kind::Delete, "orders/o9", {}}},
         {{cloud::ChangeType::Removed, "orders/o8"}, {cloud::ChangeType::Removed, "orders/o9"}}},
        {"an order of another day and another collection's document",
         {{DocumentWrite::Kind::Set, "orders/yesterday", order("suc-centro", kDay - 2 * kSecond, 901)},
          {DocumentWrite::Kind::Set, "products/p1", Map{{"name", "x"}}}},
         {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::size_t before = seen.size();
        // Taken after the first snapshot has arrived, so loading the whole day is not counted. The
        // allowance checked below is 6 decodes for one write and 10 for two, far under the roughly
        // 300 a full reread would need.
        const std::uint64_t decodes = localcloud::store::decodeCount();
        store->commit(step.writes);
        if (step.delivered.empty()) {
            // Nothing is expected, so there is no condition to wait for, only a time in which a
            // wrong delivery could show up.
            testsupport::spinFor(std::chrono::milliseconds(300));
            EXPECT_EQ(seen.size(), before);
        } else {
            ASSERT_TRUE(testsupport::spinUntil([&] { return seen.size() > before; }, std::chrono::seconds(10)));
            testsupport::spinFor(std::chrono::milliseconds(100));  // a late second delivery would show here
            ASSERT_EQ(seen.size(), before + 1);
            std::vector<Change> got;
            for (const auto& c : seen.back().docChanges()) got.emplace_back(c.type, c.doc.path());
            EXPECT_EQ(got, step.delivered);
        }
        // The commit reads what it overwrites, the listener what was written: a few documents, not the day.
        EXPECT_LE(localcloud::store::decodeCount() - decodes, 4 * step.writes.size() + 2);
        // Must stay after the decode check, since this query reads the whole day itself. It is the
        // reference for the listener's result in membership, order and content.
        const auto fresh = store->query(dayOrders);
        EXPECT_EQ(paths(seen.back().docs()), paths(fresh));
        for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(seen.back().docs()[i].data(), fresh[i].data());
    }
    // 300 at the start, plus one added, minus one moved and one deleted.
    EXPECT_EQ(seen.back().size(), 299u);
}

// The store kind becomes the suffix of the test name, so kinds must be unique and use only
// characters that GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Stores, StoreConformance, ::testing::ValuesIn(conformance::storeKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
