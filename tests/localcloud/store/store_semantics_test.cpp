// What the document database does with writes and queries, case by case, on the real SQLite store.
#include "support/store_fixture.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

using cloud::List;
using cloud::Map;
using cloud::Op;
using cloud::Timestamp;
using cloud::Value;
using testsupport::await;

namespace {

// ts(150) is 1970-01-01 00:02:30 UTC, the same moment that things/d holds as text.
Timestamp ts(std::int64_t seconds) { return Timestamp::fromSeconds(seconds); }

// ---- writes ------------------------------------------------------------------------------------

enum class W { Set, Merge, Update, Delete };

// One row of the write table. An empty before means the document does not exist at the start, and
// an empty after means it must not exist at the end. For a refused write, after repeats before.
struct WriteCase {
    const char* name;
    std::optional<Map> before;
    W kind;
    Map data;
    std::optional<Map> after;  // the stored document afterwards
    // Null means the write must succeed; otherwise this is the code of the expected cloud error.
    const char* error = nullptr;
};

class WriteSemantics : public StoreTest, public ::testing::WithParamInterface<WriteCase> {};

// Seeds items/a when the case asks for it, applies one write and compares what is stored then. The
// read also follows a refused write, which proves that the refusal left the old document alone.
TEST_P(WriteSemantics, StoresTheExpectedDocument) {
    const auto& c = GetParam();
    if (c.before) put("items/a", *c.before);
    auto ref = db->doc("items/a");
    // Kept as a callable so that expectCloudError can run the write itself and catch what it
    // throws.
    auto run = [&] {
        switch (c.kind) {
            case W::Set: await(ref.set(c.data)); break;
            case W::Merge: await(ref.set(c.data, cloud::SetOptions{true})); break;
            case W::Update: await(ref.update(c.data)); break;
            case W::Delete: await(ref.remove()); break;
        }
    };
    if (c.error) {
        expectCloudError(c.error, run);
    } else {
        run();
    }
    const auto stored = read("items/a");
    // Must be an ASSERT: it guarantees that stored holds a document before it is dereferenced
    // below.
    ASSERT_EQ(stored.has_value(), c.after.has_value());
    if (c.after) {
        EXPECT_EQ(Value(*stored), Value(*c.after)) << Value(*stored).toDisplayString();
    }
}

// Merge and update treat keys differently. Merging {"m": {"y": 3, "z": 4}} into {"x": 1, "y": 2}
// keeps x, replaces y and adds z. Update reads a dot in a key as a path, so "state.u" changes u
// inside state and leaves its neighbour b at 2. Lists are replaced whole. Update needs an existing
// document, while a merge creates one and a delete accepts that there is none.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteSemantics,
    ::testing::Values(
        WriteCase{"SetCreates", std::nullopt, W::Set, Map{{"a", 1}}, Map{{"a", 1}}},
        WriteCase{"SetReplacesEverything", Map{{"a", 1}, {"m", Map{{"x", 1}}}}, W::Set, Map{{"c", 2}}, Map{{"c", 2}}},
        WriteCase{"MergeDeepMergesMaps", Map{{"a", 1}, {"m", Map{{"x", 1}, {"y", 2}}}}, W::Merge,
                  Map{{"m", Map{{"y", 3}, {"z", 4}}}, {"b", true}},
                  Map{{"a", 1}, {"m", Map{{"x", 1}, {"y", 3}, {"z", 4}}}, {"b", true}}},
        WriteCase{"MergeReplacesANonMapWithAMap", Map{{"m", 5}}, W::Merge, Map{{"m", Map{{"x", 1}}}},
                  Map{{"m", Map{{"x", 1}}}}},
        WriteCase{"MergeReplacesListsWhole", Map{{"l", List{1, 2, 3}}}, W::Merge, Map{{"l", List{9}}},
                  Map{{"l", List{9}}}},
        WriteCase{"MergeCreatesAMissingDocument", std::nullopt, W::Merge, Map{{"a", 1}}, Map{{"a", 1}}},
        WriteCase{"UpdateKeepsOtherFields", Map{{"a", 1}, {"b", 2}}, W::Update, Map{{"b", 3}}, Map{{"a", 1}, {"b", 3}}},
        WriteCase{"UpdateWritesNull", Map{{"printed", true}}, W::Update, Map{{"printed", nullptr}},
                  Map{{"printed", nullptr}}},
        WriteCase{"UpdateDottedKeyReachesIntoMaps", Map{{"state", Map{{"u", 1}, {"b", 2}}}}, W::Update,
                  Map{{"state.u", 5}}, Map{{"state", Map{{"u", 5}, {"b", 2}}}}},
        WriteCase{"UpdateDottedKeyCreatesMaps", Map{{"a", 1}}, W::Update, Map{{"x.y", 1}},
                  Map{{"a", 1}, {"x", Map{{"y", 1}}}}},
        WriteCase{"UpdateOfAMissingDocumentFails", std::nullopt, W::Update, Map{{"a", 1}}, std::nullopt, "not-found"},
        WriteCase{"UpdateWithABadFieldPathFails", Map{{"a", 1}}, W::Update, Map{{"a..b", 1}}, Map{{"a", 1}},
                  "invalid-argument"},
        WriteCase{"DeleteRemoves", Map{{"a", 1}}, W::Delete, Map{}, std::nullopt},
        WriteCase{"DeleteOfAMissingDocumentIsFine", std::nullopt, W::Delete, Map{}, std::nullopt},
        WriteCase{"EmptyFieldNameIsRefused", Map{{"a", 1}}, W::Set, Map{{"", 1}}, Map{{"a", 1}}, "invalid-argument"},
        WriteCase{"ReservedFieldNameIsRefused", Map{{"a", 1}}, W::Merge, Map{{"__name__", 1}}, Map{{"a", 1}},
                  "invalid-argument"},
        WriteCase{"NestedListIsRefused", Map{{"a", 1}}, W::Set, Map{{"l", List{List{1}}}}, Map{{"a", 1}},
                  "invalid-argument"},
        WriteCase{"TimestampOutOfRangeIsRefused", Map{{"a", 1}}, W::Set,
                  Map{{"t", Timestamp{std::numeric_limits<std::int64_t>::max()}}}, Map{{"a", 1}}, "invalid-argument"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- kinds ---------------------------------------------------------------------------------------

Map everyKind() {
    // The values sit at the edges where a text format loses information. 9007199254740993 is 2^53
    // + 1, which a double cannot hold, so a detour through double would change it. The "looksLike"
    // entries are plain maps shaped like the wrappers of the file format and must come back as
    // maps, not as timestamps or reals. The ISO text must stay text. NaN is missing here because
    // it does not equal itself; the round-trip test adds it.
    return Map{
        {"int", 3},
        {"wholeReal", 20.0},
        {"real", 0.1},
        {"negZero", -0.0},
        {"bigInt", 9007199254740993LL},
        {"minInt", std::numeric_limits<std::int64_t>::min()},
        {"inf", std::numeric_limits<double>::infinity()},
        {"negInf", -std::numeric_limits<double>::infinity()},
        {"text", "comillas \" barra \\ salto\n tab\t ctrl\x01 ñ € 😀"},
        {"isoText", "2025-03-01T13:45:00.000"},
        {"ts", Timestamp{1740858300123456}},
        {"tsBefore1970", Timestamp{-1234567}},
        {"tsYear1", Timestamp{-62135596800LL * 1000000}},
        {"null", nullptr},
        {"yes", true},
        {"no", false},
        {"list", List{1, 2.0, "3", nullptr, Map{{"k", Timestamp{5}}}}},
        {"emptyList", List{}},
        {"emptyMap", Map{}},
        {"nested", Map{{"a", Map{{"b", Map{{"c", 1}}}}}}},
        {"looksLikeWrapper", Map{{"$ts", "2025-03-01T19:45:00.000000Z"}}},
        {"looksLikeMapWrapper", Map{{"$map", Map{{"$double", "NaN"}}}, {"other", 1}}},
        {"$topLevelDollar", 1},
        {"dotted.key", "literal"},
    };
}

// Writes every kind, closes the store and reads the document through a newly opened one, so the
// values must come from the file and not from the memory of the first store object.
TEST_F(StoreTest, EveryKindSurvivesARoundTripThroughTheFile) {
    Map data = everyKind();
    data.set("nan", std::nan(""));
    put("kinds/k", data);
    // Both the fixture's handle and the client let go of the old store before the file is opened
    // again.
    store.reset();
    db.reset();
    store = localcloud::openDocumentStore(file());
    db = std::make_unique<cloud::Firestore>(store);

    const auto back = read("kinds/k");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->keys(), data.keys()) << "key order is kept";
    for (const auto& [k, v] : data) {
        const Value& got = back->get(k);
        // The kind is compared apart from the value, so a 20.0 that came back as the integer 20
        // fails here however equality treats numbers.
        ASSERT_EQ(got.type(), v.type()) << k;
        // NaN compares unequal to itself, so an equality check would fail even on a perfect copy.
        if (k == "nan") {
            EXPECT_TRUE(std::isnan(got.asDouble()));
        } else {
            EXPECT_EQ(got, v) << k << ": " << got.toDisplayString();
        }
    }
    // -0.0 == 0.0 holds, so the comparison in the loop cannot notice a lost sign; only the sign
    // bit shows it.
    EXPECT_TRUE(std::signbit(back->get("negZero").asDouble()));
}

// Fixes the format in the file itself, which a round trip through the store cannot show. The
// integer 12 and the real 20.0 must have different JSON types, and a timestamp is an object with a
// "$ts" text in UTC with six decimals.
TEST_F(StoreTest, WholeRealsAndTimestampsAreStoredAsTheirOwnKinds) {
    put("orders/o1", Map{{"orderNumber", 12}, {"total", 20.0}, {"timestamp", Timestamp::fromSeconds(1740858300)}});
    // Read the row the way an administrator would, with SQLite's own JSON functions.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT json_type(data, '$.orderNumber'), json_type(data, '$.total'), "
                                 "json_extract(data, '$.timestamp.$ts') FROM documents WHERE path = 'orders/o1'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    // The texts checked below belong to the statement and are valid only until it is stepped again
    // or finalized.
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "integer");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "real");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "2025-03-01T19:45:00.000000Z");
    // The statement has to be finalized first, because sqlite3_close refuses to close a connection
    // that still has one open.
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

// ---- queries -------------------------------------------------------------------------------------

class QuerySemantics : public StoreTest {
protected:
    // Data for the query table. Field n is deliberately mixed: 1, 2.5, 3 and 2 in a, b, c and g,
    // the text "3" in d, true in f and nothing in e. Changing or adding a document here can change
    // the expected ids of many cases.
    void SetUp() override {
        StoreTest::SetUp();
        put("things/a", Map{{"n", 1}, {"s", "x"}, {"t", ts(100)}, {"tag", "red"}, {"nested", Map{{"v", 1}}}});
        put("things/b", Map{{"n", 2.5}, {"s", "y"}, {"t", ts(200)}, {"tag", "blue"}});
        put("things/c", Map{{"n", 3}, {"s", "z"}, {"t", ts(300)}, {"tag", "red"}, {"nested", Map{{"v", 2}}}});
        // This text names the same moment as ts(150). A range query that took text for time would
        // wrongly return d.
        put("things/d", Map{{"n", "3"}, {"s", nullptr}, {"t", "1970-01-01T00:02:30.000"}, {"tag", "green"}});
        put("things/e", Map{{"s", "w"}, {"tag", "red"}});
        put("things/f", Map{{"n", true}, {"t", ts(150)}, {"tag", "blue"}});
        // The tag is a list that contains "red", not the text "red", so equality with "red" must
        // pass over g.
        put("things/g", Map{{"n", 2}, {"tag", List{"red"}}});
        put("other/a", Map{{"n", 1}, {"tag", "red"}});  // another collection never leaks in
        // Its path also begins with "things/", so a query that matched by path prefix alone would
        // return x.
        put("things/c/sub/x", Map{{"n", 1}, {"tag", "red"}});
    }
};

// One row of the query table. build adds its conditions to a plain query on "things", and expected
// lists the ids in result order.
struct QueryCase {
    const char* name;
    std::function<cloud::Query(cloud::Query)> build;
    std::vector<std::string> expected;
};

class QueryCases : public QuerySemantics, public ::testing::WithParamInterface<QueryCase> {};

// The lists are compared element by element, so a right set of documents in the wrong order fails
// as well.
TEST_P(QueryCases, ReturnsTheExpectedDocumentsInOrder) {
    const auto& c = GetParam();
    const cloud::Query q = c.build(db->collection("things"));
    EXPECT_EQ(ids(q), c.expected);
}

// A range filter matches only values of its own kind and orders by the filtered field. For n < 3
// the numbers 1, 2 and 2.5 give a, g, b; c is not below 3, d holds text, f a boolean and e has no
// n. Ordering by n alone puts the boolean before numbers and numbers before text, hence f, a, g,
// b, c, d. With two order fields the second decides ties: blue gives b (2.5) before f (true) in
// descending order, then red gives c, a.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryCases,
    ::testing::Values(
        QueryCase{"NoFiltersGivesDocumentOrder", [](auto q) { return q; }, {"a", "b", "c", "d", "e", "f", "g"}},
        QueryCase{"LimitAlone", [](auto q) { return q.limit(3); }, {"a", "b", "c"}},
        QueryCase{"EqualInteger", [](auto q) { return q.where("n", Op::Eq, 3); }, {"c"}},
        QueryCase{"EqualMatchesAcrossIntegerAndReal", [](auto q) { return q.where("n", Op::Eq, 3.0); }, {"c"}},
        QueryCase{"EqualTextIsNotANumber", [](auto q) { return q.where("n", Op::Eq, "3"); }, {"d"}},
        QueryCase{"EqualNull", [](auto q) { return q.where("s", Op::Eq, nullptr); }, {"d"}},
        QueryCase{"EqualList", [](auto q) { return q.where("tag", Op::Eq, List{"red"}); }, {"g"}},
        QueryCase{"EqualNestedField", [](auto q) { return q.where("nested.v", Op::Eq, 2); }, {"c"}},
        QueryCase{"In",
                  [](auto q) {
                      // The list mixes kinds. The number 1 finds a and the text "3" finds d, while
                      // c stays out because its 3 is a number.
                      return q.whereIn("n", List{1, "3"});
                  },
                  {"a", "d"}},
        QueryCase{"InText",
                  [](auto q) {
                      return q.whereIn("tag", List{"blue", "green"});
                  },
                  {"b", "d", "f"}},
        QueryCase{"LessThanOnlyNumbersOrderedByValue", [](auto q) { return q.where("n", Op::Lt, 3); }, {"a", "g", "b"}},
        QueryCase{"LessOrEqual", [](auto q) { return q.where("n", Op::Le, 3); }, {"a", "g", "b", "c"}},
        QueryCase{"GreaterThan", [](auto q) { return q.where("n", Op::Gt, 1); }, {"g", "b", "c"}},
        QueryCase{
            "GreaterOrEqualAndLess", [](auto q) { return q.where("n", Op::Ge, 2).where("n", Op::Lt, 3); }, {"g", "b"}},
        QueryCase{"TimestampRangeSkipsIsoText",
                  [](auto q) { return q.where("t", Op::Ge, ts(150)).where("t", Op::Le, ts(300)); },
                  {"f", "b", "c"}},
        QueryCase{
            "RangesOfTwoKindsMatchNothing", [](auto q) { return q.where("n", Op::Ge, 1).where("n", Op::Le, "z"); }, {}},
        QueryCase{"TextRange", [](auto q) { return q.where("s", Op::Gt, "w"); }, {"a", "b", "c"}},
        QueryCase{
            "EqualityAndRange", [](auto q) { return q.where("tag", Op::Eq, "red").where("n", Op::Gt, 0); }, {"a", "c"}},
        QueryCase{
            "EqualityOnTwoFields", [](auto q) { return q.where("tag", Op::Eq, "red").where("s", Op::Eq, "z"); }, {"c"}},
        QueryCase{"OrderByDropsDocumentsWithoutTheField",
                  [](auto q) { return q.where("tag", Op::Eq, "red").orderBy("n"); },
                  {"a", "c"}},
        QueryCase{"OrderByAcrossKinds", [](auto q) { return q.orderBy("n"); }, {"f", "a", "g", "b", "c", "d"}},
        QueryCase{"OrderByDescending", [](auto q) { return q.orderBy("n", true); }, {"d", "c", "b", "g", "a", "f"}},
        QueryCase{"OrderByWithLimit", [](auto q) { return q.orderBy("n").limit(2); }, {"f", "a"}},
        QueryCase{"OrderByKeepsNullsFirst", [](auto q) { return q.orderBy("s"); }, {"d", "e", "a", "b", "c"}},
        QueryCase{"OrderByNestedDescending", [](auto q) { return q.orderBy("nested.v", true); }, {"c", "a"}},
        QueryCase{"OrderByTwoFields",
                  [](auto q) { return q.whereIn("tag", List{"red", "blue"}).orderBy("tag").orderBy("n", true); },
                  {"b", "f", "c", "a"}},
        QueryCase{"NoMatch", [](auto q) { return q.where("tag", Op::Eq, "purple"); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A group query matches the name of the collection that directly holds the document, at any depth,
// including the top level. Results come in order of the full path.
TEST_F(StoreTest, CollectionGroupQueriesSpanEverySubCollectionOfThatName) {
    put("branches/b1/printers/p1",
        Map{{"id", "p1"}, {"branchId", "b1"}, {"isActive", true}, {"displayName", "Cocina"}});
    put("branches/b2/printers/p2",
        Map{{"id", "p2"}, {"branchId", "b2"}, {"isActive", false}, {"displayName", "Barra"}});
    // This and printersOld below are near misses. Both contain the word and hold an id of "p2", so
    // a loose match on the name would put them into the results.
    put("branches/b1/categoryPrinters/p2", Map{{"id", "p2"}, {"printerId", "p1"}});
    put("branches/b1/printersOld/p2", Map{{"id", "p2"}});
    put("printers/p3", Map{{"id", "p3"}});

    // Compares full paths, since ids alone would not show which branch a printer came from.
    auto paths = [&](const cloud::Query& q) {
        std::vector<std::string> out;
        const auto snap = await(q.get());
        for (const auto& d : snap.docs()) out.push_back(d.path());
        return out;
    };
    EXPECT_EQ(paths(db->collectionGroup("printers")),
              (std::vector<std::string>{"branches/b1/printers/p1", "branches/b2/printers/p2", "printers/p3"}));
    EXPECT_EQ(paths(db->collectionGroup("printers").where("id", Op::Eq, "p2").limit(1)),
              (std::vector<std::string>{"branches/b2/printers/p2"}));
    EXPECT_EQ(paths(db->collection("branches/b1/printers").where("isActive", Op::Eq, true).orderBy("displayName")),
              (std::vector<std::string>{"branches/b1/printers/p1"}));
    // Reaching the collection through its parent document must give the same query as writing out
    // the whole path.
    EXPECT_EQ(paths(db->doc("branches/b2").collection("printers")),
              (std::vector<std::string>{"branches/b2/printers/p2"}));
}

TEST_F(StoreTest, QueriesFollowUpdatesAndDeletes) {
    put("orders/o1", Map{{"branchId", "b1"}, {"status", "pending"}});
    put("orders/o2", Map{{"branchId", "b1"}, {"status", "pending"}});
    // The query object is only a description. It is kept and run again after the writes, and each
    // run must see the state of that moment.
    const auto pending = db->collection("orders").where("status", Op::Eq, "pending");
    EXPECT_EQ(ids(pending), (std::vector<std::string>{"o1", "o2"}));
    await(db->doc("orders/o1").update(Map{{"status", "finished"}}));
    await(db->doc("orders/o2").remove());
    // o1 no longer matches because of its new status and o2 because it is gone.
    EXPECT_EQ(ids(pending), std::vector<std::string>{});
    EXPECT_EQ(ids(db->collection("orders").where("status", Op::Eq, "finished")), std::vector<std::string>{"o1"});
    // A number replaced by a real of the same value, and back, still is found once.
    put("orders/o3", Map{{"n", 1}});
    // Equality matches across integers and reals, so a trace left by the old value 1 could make o3
    // appear twice.
    put("orders/o3", Map{{"n", 1.0}});
    EXPECT_EQ(ids(db->collection("orders").where("n", Op::Eq, 1)), std::vector<std::string>{"o3"});
    // Now neither earlier value may still lead to o3.
    put("orders/o3", Map{{"n", 2}});
    EXPECT_EQ(ids(db->collection("orders").where("n", Op::Eq, 1)), std::vector<std::string>{});
}

TEST_F(StoreTest, DocumentSnapshotsReadFieldPathsAndIds) {
    put("branches/b1", Map{{"name", "Centro"}, {"state", Map{{"unrestricted", 40.0}}}});
    const auto snap = await(db->doc("branches/b1").get());
    EXPECT_TRUE(snap.exists());
    EXPECT_EQ(snap.id(), "b1");
    // A dot in the argument steps into the map, so this reads unrestricted inside state.
    EXPECT_EQ(snap.get("state.unrestricted"), Value(40.0));
    EXPECT_TRUE(snap.get("state.missing").isNull());
    // "name" holds text, which has nothing to step into. The result is null, as for a missing
    // field, and not an error.
    EXPECT_TRUE(snap.get("name.deeper").isNull());
    const auto missing = await(db->doc("branches/none").get());
    EXPECT_FALSE(missing.exists());
    // data() may be called on a missing document and gives an empty map, so callers need exists()
    // to tell it from a document without fields.
    EXPECT_TRUE(missing.data().empty());
}

TEST_F(StoreTest, AddGivesTwentyCharacterRandomIds) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const auto ref = await(db->collection("productRequests").add(Map{{"i", i}}));
        ASSERT_EQ(ref.id().size(), 20u);
        // The cast matters because isalnum has undefined behaviour for negative values, which a
        // plain char can have.
        for (char c : ref.id()) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << ref.id();
        seen.insert(ref.id());
    }
    // The set drops duplicates, so a size of 50 proves that all ids differ. The count of stored
    // documents below confirms that no add replaced an earlier one.
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(ids(db->collection("productRequests")).size(), 50u);
}

// ---- bad input -----------------------------------------------------------------------------------

TEST_F(StoreTest, MalformedPathsAreRefused) {
    // A document path alternates collection and id, so it needs an even number of segments:
    // "orders" has one and "a/b/c" three. Empty segments, "." and "..", and names such as "__x__"
    // are refused too.
    const std::vector<std::string> badDocuments = {"",         "orders",    "orders//o1", "/orders/o1",   "orders/o1/",
                                                   "orders/.", "orders/..", "./o1",       "orders/__x__", "a/b/c"};
    for (const auto& p : badDocuments) {
        SCOPED_TRACE(p);
        expectCloudError("invalid-argument", [&] { db->doc(p); });
        // Calls the store directly, to show that it checks paths itself and does not rely on the
        // client having done so.
        expectCloudError("invalid-argument", [&] { store->get(p); });
    }
    // Collection paths need an odd number of segments, so "orders/o1" with its two is refused here
    // although it is a good document path.
    for (const auto& p : {"", "orders/o1", "a//b", "orders/o1/.."}) {
        SCOPED_TRACE(p);
        expectCloudError("invalid-argument", [&] { db->collection(p); });
    }
    // doc() and collection() on a reference take exactly one segment. A slash is an error, not a
    // shortcut to a deeper level.
    expectCloudError("invalid-argument", [&] { db->collection("orders").doc("x/y"); });
    expectCloudError("invalid-argument", [&] { db->doc("branches/b1").collection("a/b"); });
    expectCloudError("invalid-argument", [&] { db->collectionGroup("branches/printers"); });
    expectCloudError("invalid-argument", [&] { store->commit({{cloud::DocumentWrite::Kind::Set, "orders", Map{}}}); });
    EXPECT_EQ(ids(db->collection("orders")), std::vector<std::string>{});
}

// The client refuses a bad condition while the query is being built, so the error appears at the
// faulty call and get() is never reached.
TEST_F(StoreTest, BadQueriesAreRefused) {
    auto orders = db->collection("orders");
    expectCloudError("invalid-argument", [&] { orders.where("n", Op::In, 3); });
    // An empty list is an error and does not count as a query without results.
    expectCloudError("invalid-argument", [&] { orders.whereIn("n", List{}); });
    // Null can be searched for with Eq but has no range. NaN in the next check has no place in the
    // order of numbers either.
    expectCloudError("invalid-argument", [&] { orders.where("n", Op::Lt, nullptr); });
    expectCloudError("invalid-argument", [&] { orders.where("n", Op::Gt, std::nan("")); });
    expectCloudError("invalid-argument", [&] { orders.where("a..b", Op::Eq, 1); });
    expectCloudError("invalid-argument", [&] { orders.where("", Op::Eq, 1); });
    expectCloudError("invalid-argument", [&] { orders.orderBy(".a"); });
    expectCloudError("invalid-argument", [&] { orders.limit(0); });
    // A querySpec built by hand goes through the same checks in the store.
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "orders";
    // Pushing the filter directly goes around where(), so only the store is left to notice that In
    // was given a single value.
    querySpec.filters.push_back({"n", Op::In, Value(1)});
    expectCloudError("invalid-argument", [&] { store->query(querySpec); });
}

TEST_F(StoreTest, TooLargeDocumentIsRefusedAndNothingIsWritten) {
    put("docs/d", Map{{"v", 1}});
    // The text alone has 1100 * 1024 = 1126400 characters, which is over the store's limit for one
    // document.
    expectCloudError("invalid-argument", [&] { put("docs/d", Map{{"big", std::string(1100 * 1024, 'x')}}); });
    EXPECT_EQ(read("docs/d"), (Map{{"v", 1}}));
}

TEST_F(StoreTest, ExceptionTextNamesPluginAndCode) {
    try {
        await(db->doc("orders/missing").update(Map{{"a", 1}}));
        // Without this the test would pass when the update throws nothing at all.
        FAIL();
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "not-found");
        // what() is the message with the plugin and code in front, while code() and message() give
        // the parts separately.
        EXPECT_EQ(std::string(e.what()), "[cloud_firestore/not-found] " + e.message());
        EXPECT_NE(e.message().find("orders/missing"), std::string::npos);
    }
}

// The instance is a process-wide pointer to a client owned elsewhere. Destroying that client must
// clear it, so that a later instance() call fails with an error and does not return a dangling
// reference.
TEST(FirestoreInstance, FailsBeforeStartAndFollowsSetInstance) {
    // Clears whatever an earlier test in the same process may have registered.
    cloud::Firestore::setInstance(nullptr);
    expectCloudError("failed-precondition", [] { cloud::Firestore::instance(); });
    // Declared outside the block so that the store is closed before its directory is deleted.
    QTemporaryDir dir;
    {
        cloud::Firestore db(localcloud::openDocumentStore(dir.filePath("s.sqlite")));
        cloud::Firestore::setInstance(&db);
        EXPECT_EQ(&cloud::Firestore::instance(), &db);
    }
    expectCloudError("failed-precondition", [] { cloud::Firestore::instance(); });
}

}  // namespace
