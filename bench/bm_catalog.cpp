// Loading a catalogue of 10,000 products with options from the local store into CatalogCubit's state,
// beside reading the same rows straight from SQLite (select plus a plain JSON parse of each row).
#include "cloud/document_backend.h"
#include "cloud/firestore.h"
#include "features/catalog/data/firebase_catalog_repo.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "localcloud/store/document_store.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <memory>

namespace {

// Both benchmarks check their row count against this number, so the filling loop and the checks
// have to keep using the same constant.
constexpr int kProducts = 10000;

// Serves for toppings and supplies, and also as the base of each catalogue product, which then
// overwrites the type, name and category. The orgId set here stays, and it has to match the id
// that BM_CatalogLoad10k asks for.
Product option(const std::string& id, double price, std::vector<Product> nested = {}) {
    Product p;
    p.id = id;
    p.orgId = "org-bench";
    p.type = "Producto";
    p.name = "Opción " + id;
    p.categoria = "cat-extras";
    p.price = price;
    p.unidad = "pieza";
    p.toppings = std::move(nested);
    return p;
}

// One store file with the catalogue, made once for all runs.
struct BenchStore {
    // Declared first so that it is destroyed last, after db and store have let go of the file
    // inside it.
    QTemporaryDir dir;
    std::shared_ptr<localcloud::SqliteDocumentStore> store;
    std::unique_ptr<cloud::Firestore> db;

    BenchStore() {
        store = localcloud::openDocumentStore(dir.filePath("bench.sqlite"));
        db = std::make_unique<cloud::Firestore>(store);
        std::vector<cloud::DocumentWrite> writes;
        writes.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            // Prices repeat every hundred products, from 50 to 149: product 250 costs 100.
            Product p = option("prod-" + std::to_string(i), 50 + i % 100);
            p.type = i % 10 == 0 ? "Paquete" : "Producto";
            p.name = "Producto " + std::to_string(i);
            p.description = "Producto de prueba con opciones";
            p.categoria = "cat-" + std::to_string(i % 8);
            p.costo = 20;
            // Adding 10000 keeps the tail at five digits for all products, so each sku has 13
            // characters: product 7 gets 7501000010007.
            p.sku = "75010000" + std::to_string(10000 + i);
            p.isCoockable = true;
            // Two levels of options, so that loading also has to read toppings inside toppings.
            p.toppings = {option("queso", 15), option("papas", 25, {option("bbq", 5)})};
            p.supplies = std::vector<Supply>{{option("pan", 0), 1, false, false}, {option("queso", 15), 1, true, true}};
            writes.push_back({cloud::DocumentWrite::Kind::Set, "products/" + p.id, p.toJson()});
        }
        // All products go in with a single call, before any timing starts.
        store->commit(writes);
    }
    QString file() const { return dir.filePath("bench.sqlite"); }
};

// Built on the first call and kept until the program ends, so repeated runs and both benchmarks
// read the same file without filling it again.
BenchStore& benchStore() {
    static BenchStore s;
    return s;
}

void BM_CatalogLoad10k(benchmark::State& state) {
    BenchStore& s = benchStore();
    CatalogCubit cubit(std::make_unique<FirebaseCatalogRepo>(*s.db));
    for (auto _ : state) {
        // Runs the event loop until the fetch has finished, so the whole asynchronous load falls
        // inside the timed iteration.
        QCoro::waitFor(cubit.fetchProductsByOrgId("org-bench"));
        const auto* loaded = cubit.as<CatalogLoaded>();
        // as() gives null when the cubit ended in another state. SkipWithError does not leave the
        // loop by itself, hence the break.
        if (!loaded || loaded->products.size() != kProducts) {
            state.SkipWithError("the catalogue did not load");
            break;
        }
        benchmark::DoNotOptimize(loaded->products.data());
    }
    state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_CatalogLoad10k)->Unit(benchmark::kMillisecond);

void BM_RawSqliteScan10k(benchmark::State& state) {
    BenchStore& s = benchStore();
    sqlite3* conn = nullptr;
    // A second, read-only connection to the file that the store still holds open.
    sqlite3_open_v2(s.file().toUtf8().constData(), &conn, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Prepared once, outside the timing. It needs no filter on the organization because the file
    // holds only the products written by BenchStore.
    sqlite3_prepare_v2(conn, "SELECT data FROM documents WHERE collection = 'products'", -1, &stmt, nullptr);
    for (auto _ : state) {
        std::vector<nlohmann::json> rows;
        rows.reserve(kProducts);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The text belongs to SQLite and lasts only until the next step, so it is parsed into
            // a JSON value of its own right away.
            rows.push_back(nlohmann::json::parse(text, text + sqlite3_column_bytes(stmt, 0)));
        }
        // Rewinds the statement; without it the next iteration would not start a fresh scan at a
        // known point.
        sqlite3_reset(stmt);
        if (rows.size() != kProducts) {
            state.SkipWithError("unexpected row count");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(stmt);
    sqlite3_close(conn);
    state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_RawSqliteScan10k)->Unit(benchmark::kMillisecond);

}  // namespace
