// The store file itself: damaged or foreign files, a full disk, a newer schema, the index and its plan.
#include "cloud/document_rules.h"
#include "support/store_fixture.h"

#include <QFile>

#include <sqlite3.h>

#include <random>

using cloud::Map;
using cloud::Op;
using cloud::Timestamp;
using cloud::Value;
using testsupport::await;

namespace {

// Takes the document store to its limits: foreign bytes, a damaged file, a higher schema version,
// a size cap, and the choice of index for a query. Some tests open a store on a path of their own,
// others use the StoreTest fixture and its helpers. States that the store would not write itself
// are made behind its back, by overwriting bytes through QFile or by SQL on a raw SQLite
// connection. For the day's orders, the expected answer is worked out in plain C++ from the same
// data that was loaded, then compared with what the query returns.
QByteArray readAll(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty array, which fails a comparison with the bytes written
    // earlier.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

TEST(StoreFile, AFileThatIsNotAStoreIsRefusedAndLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cloud.sqlite");
    QByteArray garbage;
    // The fixed seed makes the same 8192 bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 8192; ++i) garbage.append(static_cast<char>(rng() & 0xff));
    {
        // The inner scope closes the file, and so flushes it, before the store tries to open it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    expectCloudError("data-loss", [&] { localcloud::openDocumentStore(path); });
    EXPECT_EQ(readAll(path), garbage) << "never repaired or replaced";
}

TEST(StoreFile, ADamagedStoreFailsWithDataLoss) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cloud.sqlite");
    {
        // The store is closed at the end of this scope, before its file is overwritten from
        // outside.
        auto store = localcloud::openDocumentStore(path);
        std::vector<std::pair<std::string, Map>> docs;
        // 300 documents with 400 bytes of padding come to at least 120,000 bytes, well above the
        // 65,536 that the size check below asks for.
        for (int i = 0; i < 300; ++i)
            docs.emplace_back("orders/o" + std::to_string(i), Map{{"branchId", "b1"}, {"pad", std::string(400, 'x')}});
        store->bulkSet(docs);
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 64 * 1024);
        // Overwrites bytes 16,384 to 49,151. The start of the file with SQLite's header stays
        // whole, and the range ends inside the file, so existing pages are damaged and nothing is
        // appended.
        f.seek(16 * 1024);
        f.write(QByteArray(32 * 1024, '\x5a'));
    }
    // Opening and both queries share one try block, because the damage may show at any of these
    // steps. The first query reads the whole collection and the second filters on branchId, so
    // between them they touch more of the file than either alone.
    try {
        auto store = localcloud::openDocumentStore(path);
        cloud::QuerySpec all;
        all.collectionPath = "orders";
        store->query(all);
        cloud::QuerySpec byBranch = all;
        byBranch.filters.push_back({"branchId", Op::Eq, "b1"});
        store->query(byBranch);
        FAIL() << "the damage went unnoticed";
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "data-loss") << e.what();
    }
}

TEST(StoreFile, AStoreOfANewerVersionIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cloud.sqlite");
    // The returned store is dropped at the end of the statement, so this line creates the file and
    // closes it again.
    localcloud::openDocumentStore(path);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    // SQLite keeps user_version in the file header for the application's use. Here it is raised to
    // 99 to pose as a file from a later release.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    expectCloudError("failed-precondition", [&] { localcloud::openDocumentStore(path); });
}

// Overrides the fixture's options, so the store it opens may not grow beyond 256 KiB.
class FullStore : public StoreTest {
protected:
    localcloud::StoreOptions options() const override {
        localcloud::StoreOptions o;
        o.maxFileSize = 256 * 1024;
        return o;
    }
};

TEST_F(FullStore, AFullStoreRefusesTheWriteAndKeepsWhatItHad) {
    std::vector<std::string> written;
    bool full = false;
    // The limit is 262,144 bytes: 32 paddings of 8000 bytes make 256,000 and a 33rd goes past it,
    // so 200 rounds are ample to hit it.
    for (int i = 0; i < 200 && !full; ++i) {
        const std::string path = "docs/d" + std::to_string(i);
        try {
            put(path, Map{{"i", i}, {"pad", std::string(8000, static_cast<char>('a' + i % 26))}});
            // Reached only when put did not throw, so the list names exactly the documents that
            // must still be there.
            written.push_back(path);
        } catch (const cloud::Exception& e) {
            EXPECT_EQ(e.code(), "resource-exhausted") << e.what();
            EXPECT_FALSE(read(path)) << "nothing of the failed write is stored";
            full = true;
        }
    }
    ASSERT_TRUE(full);
    ASSERT_FALSE(written.empty());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto doc = read(written[i]);
        ASSERT_TRUE(doc) << written[i];
        // Position i in the list is also the document's number, because writing began at d0 and
        // stopped at the first failure, leaving no gaps.
        EXPECT_EQ(doc->get("i"), Value(static_cast<int>(i)));
    }
    EXPECT_EQ(ids(db->collection("docs").where("i", Op::Ge, 0)).size(), written.size()) << "the index agrees";
    // A transaction that would not fit fails the same way.
    expectCloudError("resource-exhausted", [&] {
        await(db->runTransaction([&](cloud::Transaction& tx) {
            for (int i = 0; i < 20; ++i)
                tx.set(db->doc("big/b" + std::to_string(i)), Map{{"pad", std::string(8000, 'z')}});
            return Value();
        }));
    });
    // The early documents of the transaction must be gone along with the one that did not fit.
    EXPECT_TRUE(ids(db->collection("big")).empty());
    // Freeing room makes writes work again.
    for (const auto& p : written) await(db->doc(p).remove());
    put("docs/again", Map{{"ok", true}});
    EXPECT_TRUE(read("docs/again"));
}

// ---- the day's orders of a branch ----------------------------------------------------------------

class DayOrders : public StoreTest {
protected:
    // The base SetUp comes first, because bulkSet below needs the store it prepares.
    void SetUp() override {
        StoreTest::SetUp();
        std::vector<std::pair<std::string, Map>> docs;
        std::mt19937 rng(42);
        // Microseconds since 1970: 20,000 days of 86,400 seconds give 1,728,000,000,000,000. The
        // LL suffix keeps the product in 64 bits.
        const std::int64_t day = 20000LL * 86400 * 1000000;  // some midnight
        for (int i = 0; i < 900; ++i) {
            const std::string branch = "b" + std::to_string(i % 3);
            // One draw of 0, 1 or 2 days, less one day, picks the day before, the day itself or
            // the day after; the other adds a time within it. Orders thus fall on both sides of
            // the queried range.
            const std::int64_t micros = day + static_cast<std::int64_t>(rng() % 3) * 86400000000LL - 86400000000LL +
                                        static_cast<std::int64_t>(rng() % 86400000000ULL);
            Map order{{"id", "o" + std::to_string(i)}, {"branchId", branch}, {"orgId", "org"}, {"total", 10.5}};
            // Order 7 is one of these and belongs to b1, as 7 % 3 is 1. Its text names ten o'clock
            // on the queried day itself, so only its kind keeps it out of the result.
            if (i % 50 == 7)
                order.set("timestamp", "2024-10-04T10:00:00.000");  // iso text never matches a ts range
            else
                order.set("timestamp", Timestamp{micros});
            docs.emplace_back("orders/o" + std::to_string(i), std::move(order));
        }
        // Exactly on the bounds.
        docs.emplace_back("orders/start", Map{{"id", "start"}, {"branchId", "b1"}, {"timestamp", Timestamp{day}}});
        // The last millisecond of the day, 23:59:59.999, equals the upper bound and must be found.
        // The order one millisecond later is the next midnight and must not be.
        docs.emplace_back("orders/end",
                          Map{{"id", "end"}, {"branchId", "b1"}, {"timestamp", Timestamp{day + 86400000000LL - 1000}}});
        docs.emplace_back("orders/next",
                          Map{{"id", "next"}, {"branchId", "b1"}, {"timestamp", Timestamp{day + 86400000000LL}}});
        store->bulkSet(docs);
        start = Timestamp{day};
        end = Timestamp{day + 86400000000LL - 1000};
        all = docs;
    }
    // Both bounds are inclusive. They are set in SetUp, together with the data they fit.
    cloud::Query dayQuery(const std::string& branch) const {
        return db->collection("orders")
            .where("branchId", Op::Eq, branch)
            .where("timestamp", Op::Ge, start)
            .where("timestamp", Op::Le, end);
    }

    Timestamp start, end;
    std::vector<std::pair<std::string, Map>> all;
};

TEST_F(DayOrders, FindsExactlyTheDaysOrdersOfTheBranchInTimeOrder) {
    const auto snap = await(dayQuery("b1").get());
    std::vector<std::pair<Timestamp, std::string>> expected;
    for (const auto& [path, data] : all) {
        const Value& t = data.get("timestamp");
        if (data.get("branchId") == Value("b1") && t.isTimestamp() && t.asTimestamp() >= start &&
            t.asTimestamp() <= end)
            expected.emplace_back(t.asTimestamp(), cloud::lastSegment(path));
    }
    // Pairs sort by time and then by id, which also fixes the order expected of orders with equal
    // times.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(snap.size(), expected.size());
    // Guards against a pass on next to no data: two short lists would agree too easily.
    ASSERT_GT(expected.size(), 50u);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(snap.docs()[i].id(), expected[i].second);
    EXPECT_EQ(snap.docs().front().id(), "start");
    EXPECT_EQ(snap.docs().back().id(), "end");
}

TEST_F(DayOrders, TheQuerySeeksTheFieldIndexInsteadOfScanning) {
    const std::string plan = store->explainQueryPlan(dayQuery("b1").querySpec());
    SCOPED_TRACE(plan);
    EXPECT_EQ(plan.find("SCAN"), std::string::npos);
    // The expected text is SQLite's own wording with the store's aliases and column names, so
    // renaming one of them in the SQL breaks this test. The time range drives the search through
    // r, p1 checks the branch for each document found, and d fetches the document by its rowid.
    EXPECT_NE(plan.find("SEARCH r USING PRIMARY KEY (grp=? AND field=? AND kind=? AND value>? AND value<?)"),
              std::string::npos);
    EXPECT_NE(plan.find("SEARCH p1 USING PRIMARY KEY (grp=? AND field=? AND kind=? AND value=? AND doc=?)"),
              std::string::npos);
    EXPECT_NE(plan.find("SEARCH d USING INTEGER PRIMARY KEY (rowid=?)"), std::string::npos);

    // Equality alone, an "in", and a collection group seek the index too.
    for (const auto& q : {db->collection("orders").where("orgId", Op::Eq, "org"),
                          db->collection("orders").whereIn("branchId", cloud::List{"b1", "b2"}),
                          db->collectionGroup("printers").where("id", Op::Eq, "p1").limit(1)}) {
        const std::string p = store->explainQueryPlan(q.querySpec());
        EXPECT_EQ(p.find("SCAN"), std::string::npos) << p;
    }
}

// The field index keeps the fields queries filter on, and only those; a filter on any other field is still
// answered, also on a file whose older rows index every field.
TEST_F(StoreTest, TheFieldIndexKeepsOnlyTheFieldsQueriesFilterOn) {
    put("orders/o1", Map{{"branchId", "b1"},
                         {"status", "pending"},
                         {"total", 10.5},
                         {"note", "x"},
                         {"timestamp", Timestamp{5}},
                         {"nested", Map{{"status", "deep"}}}});
    put("orders/o2", Map{{"branchId", "b2"}, {"status", "finished"}, {"total", 20.0}, {"note", "y"}});
    sqlite3* raw = nullptr;
    // Without the CREATE flag a wrong path fails here instead of quietly producing an empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(file().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    auto fields = [raw] {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT DISTINCT field FROM field_index ORDER BY field", -1, &st, nullptr);
        // SQLite's text pointer is valid only until the next step, so each name is copied into a
        // string at once.
        while (sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    // total, note and nested.status were written too but must not appear.
    EXPECT_EQ(fields(), (std::vector<std::string>{"branchId", "status", "timestamp"}));

    // A file written when every field was indexed: its stale rows (here "total" of o2 pointing at a value
    // it no longer has) are never sought.
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO field_index(grp, field, kind, value, doc) "
                           "SELECT 'orders', 'total', 2, 10.5, id FROM documents WHERE path = 'orders/o2'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // The first case catches use of the stale row: it would bring in o2, whose total is really 20,
    // beside o1.
    const struct {
        cloud::Query query;
        std::vector<std::string> ids;
    } cases[] = {
        {db->collection("orders").where("total", Op::Eq, 10.5), {"o1"}},
        {db->collection("orders").where("total", Op::Gt, 15), {"o2"}},
        {db->collection("orders").where("note", Op::Eq, "y").where("branchId", Op::Eq, "b2"), {"o2"}},
        {db->collection("orders").where("nested.status", Op::Eq, "deep"), {"o1"}},
        {db->collection("orders").where("status", Op::Eq, "pending"), {"o1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(c.query), c.ids);
        // Only o1's note changes, and no expected result depends on it: the case on note looks for
        // the y of o2.
        patch("orders/o1", Map{{"note", "z"}});  // writes in between keep the answers
    }
}

}  // namespace
