// The document store under a year of orders: the day's orders of one branch through the document
// layer, and the same rows read with hand-written SQL, so the layer's cost shows as a ratio.
//
// Fixture: 100,000 orders of 50 branches spread over a year, of which branch "suc-00" has 200 (or, with the
// argument 3000, 3,000) on the measured day. Each file is built once per process in CORVANE_DATA_DIR (or a
// temporary folder); run each benchmark in a process of its own (--benchmark_filter).
#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/net/wire.h"
#include "localcloud/serve/server_thread.h"
#include "localcloud/store/document_codec.h"
#include "localcloud/store/document_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <random>

namespace {

using cloud::List;
using cloud::Map;
using cloud::Op;
using cloud::Timestamp;

// Measures reading one branch's orders of one day out of 100,000, at several depths: through the
// document layer, through a server and network client, and with plain SQL on the same file.
// fixture() builds the SQLite file for a given day size on first request, and the query benchmarks
// share it, so its cost stays outside the timed loops. Each of them compares its last row count
// with the fixture's day size, so a fast but wrong answer is reported as an error. The codec
// benchmarks need no file: they encode orders in memory and time decoding or copying them.
constexpr int kOrders = 100000;
constexpr int kBranches = 50;
constexpr std::int64_t kDayMicros = 86400LL * 1000000;
// 2025-06-15T00:00:00Z, the measured day; the year runs from 2025-01-01.
constexpr std::int64_t kYearStart = 1735689600LL * 1000000;
// This is 165 whole days after kYearStart, so a random instant of the year falls in the measured
// day about once in 365.
constexpr std::int64_t kDayStart = 1749945600LL * 1000000;

Map product(int n) {
    return Map{{"id", "prod-" + std::to_string(n)},
               {"orgId", "org-demo"},
               {"type", "Producto"},
               {"name", "Hamburguesa clásica " + std::to_string(n)},
               {"description", "Pan, carne, queso y vegetales"},
               {"categoria", "cat-hamburguesas"},
               {"costo", 35.0},
               {"precio", 89.0},
               {"stock", nullptr},
               {"sku", "75010000000" + std::to_string(n % 10)},
               {"active", true},
               {"isCoockable", true},
               {"unidad", "pieza"},
               {"packageProducts", nullptr},
               {"supplies", nullptr},
               {"toppings", List{}},
               {"imageUrl", ""},
               {"timestamp", "2025-03-01T13:45:00.000"}};
}

// The queries filter on branchId and timestamp, so those come from the caller; i sets only the id,
// the order number and the status. The rest is constant filler that gives the document a realistic
// size. The total matches the two lines: 1 x 89 + 2 x 89 = 267.
Map order(int i, const std::string& branch, std::int64_t micros) {
    const std::string id = "ord-" + std::to_string(i);
    List lines;
    for (int l = 0; l < 2; ++l)
        lines.push_back(Map{{"id", "prod-" + std::to_string(l)},
                            {"name", "Hamburguesa clásica"},
                            {"price", 89.0},
                            {"quantity", 1 + l},
                            {"product", product(l)}});
    return Map{{"id", id},
               {"orderNumber", i},
               {"orgId", "org-demo"},
               {"branchId", branch},
               {"clientId", nullptr},
               {"comment", nullptr},
               {"status", i % 3 == 0 ? "finished" : "pending"},
               {"products", std::move(lines)},
               {"total", 267.0},
               {"totalPaid", 267.0},
               {"paymentStatus", "paid"},
               {"paymentMethod", "efectivo"},
               {"printKitchenOnly", false},
               {"change", 33.0},
               {"source", "pos"},
               {"timestamp", Timestamp{micros}},
               {"isTakeaway", false},
               {"printed", true},
               {"changeRemaining", 0.0},
               {"changeBreakdown", nullptr},
               {"isDriveThru", false},
               {"orderId", nullptr},
               {"invoiceId", nullptr},
               {"invoiceUuid", nullptr},
               {"invoiceStatus", nullptr}};
}

// Member order matters on destruction: db goes before the store, and the temporary folder is
// removed last, after the file in it is no longer held open by them. hasAccount records that the
// remote benchmark has already added its account to this file.
struct Fixture {
    int dayOrders = 0;
    bool hasAccount = false;
    std::unique_ptr<QTemporaryDir> tempDir;
    QString path;
    std::shared_ptr<localcloud::SqliteDocumentStore> store;
    std::unique_ptr<cloud::Firestore> db;
};

// Returns the fixture for one day size, building it the first time. The lock is held through the
// whole build, so a second caller waits for a filled store. The returned reference stays valid
// when another size is added, because std::map does not move its elements.
Fixture& fixture(int dayOrders = 200) {
    static std::map<int, Fixture> all;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    Fixture& f = all[dayOrders];
    if (f.store) return f;
    f.dayOrders = dayOrders;
    const int kDayOrders = dayOrders;
    {
        QString dir = qEnvironmentVariable("CORVANE_DATA_DIR");
        if (dir.isEmpty()) {
            f.tempDir = std::make_unique<QTemporaryDir>();
            dir = f.tempDir->path();
        }
        f.path = QDir(dir).filePath(QStringLiteral("bm_store_orders_%1.sqlite").arg(dayOrders));
        // The -wal and -shm files must go together with the database: SQLite could otherwise take
        // a leftover log for part of the new file.
        QFile::remove(f.path);
        QFile::remove(f.path + "-wal");
        QFile::remove(f.path + "-shm");
        f.store = localcloud::openDocumentStore(f.path);
        f.db = std::make_unique<cloud::Firestore>(f.store);

        // A fixed seed gives the same documents in every run, so timings of different runs compare
        // the same data.
        std::mt19937_64 rng(2025);
        std::vector<std::pair<std::string, Map>> batch;
        batch.reserve(10000);
        for (int i = 0; i < kOrders; ++i) {
            std::string branch;
            std::int64_t micros;
            // The first kDayOrders orders all land in the measured day of "suc-00". The others are
            // dealt out by i % 50, which gives "suc-00" further orders on other days: 1,996 of
            // them when the day has 200.
            if (i < kDayOrders) {  // the measured day of the measured branch
                branch = "suc-00";
                micros = kDayStart + static_cast<std::int64_t>(rng() % kDayMicros);
            } else {
                // Pads the number to two digits, so i = 207 gives "suc-07" and i = 250 gives
                // "suc-00".
                branch = "suc-" + std::string(i % kBranches < 10 ? "0" : "") + std::to_string(i % kBranches);
                micros = kYearStart + static_cast<std::int64_t>(rng() % (365 * kDayMicros));
                // A stray "suc-00" order is moved exactly one day on, which takes it out of the
                // half-open day. Other branches keep their orders in that day, roughly 270 of
                // them, so the branch filter has rows to reject.
                if (branch == "suc-00" && micros >= kDayStart && micros < kDayStart + kDayMicros)
                    micros += kDayMicros;  // keep the measured day at exactly kDayOrders
            }
            batch.emplace_back("orders/ord-" + std::to_string(i), order(i, branch, micros));
            if (batch.size() == 10000) {
                f.store->bulkSet(batch);
                batch.clear();
            }
        }
        // With 100,000 orders the tenth full batch empties the vector and nothing is left here;
        // this covers a kOrders that is not a multiple of 10,000.
        if (!batch.empty()) f.store->bulkSet(batch);
    }
    return f;
}

void BM_DayOrdersQuery(benchmark::State& state) {
    auto& f = fixture(static_cast<int>(state.range(0)));
    // Both bounds are inclusive, so the upper one is the day's last millisecond, 23:59:59.999,
    // rather than the next midnight.
    const auto query = f.db->collection("orders")
                           .where("branchId", Op::Eq, "suc-00")
                           .where("timestamp", Op::Ge, Timestamp{kDayStart})
                           .where("timestamp", Op::Le, Timestamp{kDayStart + kDayMicros - 1000});
    std::size_t rows = 0;
    for (auto _ : state) {
        // waitFor blocks until the coroutine has finished, so one pass holds one complete query.
        const auto snap = QCoro::waitFor(query.get());
        rows = snap.size();
        benchmark::DoNotOptimize(snap.docs().data());
    }
    if (static_cast<int>(rows) != f.dayOrders) state.SkipWithError("the day's query did not return the day's orders");
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_DayOrdersQuery)->Unit(benchmark::kMicrosecond)->Arg(200)->Arg(3000);

// The codec alone: one stored order document decoded and dropped, as the day's query does 200 times;
// read again (served from the decode cache) and read for the first time (parsed).
void BM_DecodeOrderDocument(benchmark::State& state) {
    const std::string text = localcloud::store::encodeDocument(order(7, "suc-00", kDayStart));
    for (auto _ : state) {
        Map m = localcloud::store::decodeDocument(text);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeOrderDocument)->Unit(benchmark::kMicrosecond);

void BM_DecodeOrderDocumentFirstRead(benchmark::State& state) {
    const std::string text = localcloud::store::encodeDocument(order(7, "suc-00", kDayStart));
    for (auto _ : state) {
        // The clearing is inside the timed part here. The cache holds at most this one document
        // after the first pass, so there is little to drop.
        localcloud::store::clearDecodeCache();
        Map m = localcloud::store::decodeDocument(text);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeOrderDocumentFirstRead)->Unit(benchmark::kMicrosecond);

// Copies a document that is already decoded, which separates the price of handing out a Map from
// that of parsing one. Each pass also destroys its copy.
void BM_CopyOrderDocument(benchmark::State& state) {
    const Map decoded =
        localcloud::store::decodeDocument(localcloud::store::encodeDocument(order(7, "suc-00", kDayStart)));
    for (auto _ : state) {
        Map m = decoded;
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_CopyOrderDocument)->Unit(benchmark::kMicrosecond);
// A terminal reading the answer of a day of 3,000 orders (as the served cloud writes it), alone: with its
// documents read lately (the decode cache holds them) and read for the first time.
void BM_DecodeDayAnswer(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    QByteArray answer = "{\"docs\":[";
    // Writes the answer as JSON by hand: a comma goes before every entry but the first. The
    // timestamps are one microsecond apart and the ids differ, so no two documents have the same
    // text.
    for (int i = 0; i < 3000; ++i) {
        answer += i ? ",{\"path\":" : "{\"path\":";
        localcloud::wire::appendText(answer, "orders/ord-" + std::to_string(i));
        answer += ",\"data\":";
        localcloud::store::appendDocument(answer, order(i, "suc-00", kDayStart + i));
        answer += '}';
    }
    answer += "]}";
    // Starts both variants from an empty cache. With argument 0 the first pass therefore parses
    // the documents, and only later passes can find them cached.
    localcloud::store::clearDecodeCache();
    for (auto _ : state) {
        if (cold) {
            // Dropping up to 3,000 cached documents is preparation, not reading, so the clock is
            // stopped for it.
            state.PauseTiming();
            localcloud::store::clearDecodeCache();
            state.ResumeTiming();
        }
        const auto docs = localcloud::wire::decodeDocs(answer);
        benchmark::DoNotOptimize(docs.data());
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
}
BENCHMARK(BM_DecodeDayAnswer)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);

// The same query from a terminal on another computer: through corvane-cloud serve's code (on a thread of
// its own, over 127.0.0.1) with the token check, the access rules and the network backend.
void BM_DayOrdersQueryRemote(benchmark::State& state) {
    auto& f = fixture(static_cast<int>(state.range(0)));
    const QString secret =
        QFileInfo(f.path).absolutePath() + QStringLiteral("/bm_store_secret_%1.bin").arg(f.dayOrders);
    // The harness may call this function more than once for the same fixture, and the account must
    // be created only once. The user document ties the new uid to EMP-B, and the membership ties
    // EMP-B to "suc-00" as a cashier, the branch that the query asks for.
    if (!f.hasAccount) {
        f.hasAccount = true;
        QFile::remove(secret);
        localcloud::AuthProvider provider(f.path.toStdString(), secret.toStdString());
        const std::string uid = provider.createAccount("bench@corvane.test", "secreto-bench").uid;
        f.store->bulkSet({{"users/" + uid, Map{{"employeerId", "EMP-B"}, {"active", true}}},
                          {"user-memberships/EMP-B_suc-00", Map{{"employeeId", "EMP-B"},
                                                                {"orgId", "org-demo"},
                                                                {"branchId", "suc-00"},
                                                                {"roles", List{"cashier"}}}}});
    }
    localcloud::ServeOptions options;
    options.storeFile = f.path;
    options.secretFile = secret;
    // The server gets the fixture's own file, so it answers from the same orders as the local
    // benchmarks. It is declared before the terminal and so outlives it. Starting, connecting and
    // signing in all happen before the timed loop.
    localcloud::ServerThread server(options);
    localcloud::RemoteCloudOptions ro;
    ro.servers = {server.origin()};
    ro.sessionFile = QFileInfo(f.path).absolutePath() + QStringLiteral("/bm_store_session_%1.json").arg(f.dayOrders);
    ro.installInstances = false;
    auto terminal = QCoro::waitFor(localcloud::RemoteCloud::connect(ro));
    QCoro::waitFor(terminal->auth().signInWithEmailAndPassword("bench@corvane.test", "secreto-bench"));
    const auto query = terminal->firestore()
                           .collection("orders")
                           .where("branchId", Op::Eq, "suc-00")
                           .where("timestamp", Op::Ge, Timestamp{kDayStart})
                           .where("timestamp", Op::Le, Timestamp{kDayStart + kDayMicros - 1000});
    std::size_t rows = 0;
    for (auto _ : state) {
        // What Query::get() does, without a coroutine: a failure must end the run, not hang it.
        try {
            const auto docs = terminal->documents().query(query.querySpec());
            rows = docs.size();
            benchmark::DoNotOptimize(docs.data());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    if (static_cast<int>(rows) != f.dayOrders) state.SkipWithError("the day's query did not return the day's orders");
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_DayOrdersQueryRemote)->Unit(benchmark::kMicrosecond)->Arg(200)->Arg(3000);

void BM_RawSqliteIndexedRead(benchmark::State& state) {
    auto& f = fixture(static_cast<int>(state.range(0)));
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(f.path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    // The same rows, by hand: seek the day's timestamps, check the branch, fetch the document text.
    sqlite3_stmt* st = nullptr;
    // SQLite keeps the written table order for CROSS JOIN: first the index rows in the day's time
    // range, then the branch check for each, and the document only for those that pass. Kind 3
    // goes with the integer timestamps and kind 4 with the text of the branch. The statement is
    // prepared once, so a pass does not include parsing the SQL.
    sqlite3_prepare_v2(
        raw,
        "SELECT d.data FROM field_index r "
        "CROSS JOIN field_index b ON b.grp = r.grp AND b.field = 'branchId' AND b.kind = 4 "
        "  AND b.value = ?1 AND b.doc = r.doc "
        "CROSS JOIN documents d ON d.id = r.doc "
        "WHERE r.grp = 'orders' AND r.field = 'timestamp' AND r.kind = 3 AND r.value >= ?2 AND r.value <= ?3",
        -1, &st, nullptr);
    std::size_t rows = 0;
    for (auto _ : state) {
        // A statement that has run to its end must be reset before values can be bound to it
        // again. SQLITE_STATIC is enough for the branch because a string literal outlives the
        // statement.
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, "suc-00", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, kDayStart);
        sqlite3_bind_int64(st, 3, kDayStart + kDayMicros - 1000);
        // Counted afresh in each pass; a running sum would reach 1,000 after five passes over a
        // day of 200 and fail the check below.
        rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The text is fetched but not decoded, so the gap to BM_DayOrdersQuery includes the
            // cost of turning text into documents.
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
            ++rows;
        }
        benchmark::DoNotOptimize(bytes);
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(st);
    sqlite3_close(raw);
    if (static_cast<int>(rows) != f.dayOrders)
        state.SkipWithError("the hand-written query did not return the day's orders");
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}
BENCHMARK(BM_RawSqliteIndexedRead)->Unit(benchmark::kMicrosecond)->Arg(200)->Arg(3000);

}  // namespace
