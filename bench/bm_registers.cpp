// Opening the register panel until its figures show: a register with a year of past movements (50,000)
// and 20 in the open session, beside a register that has only the 20. The panel reads the session's
// movements by seeking on the session, so the two should stay close (goal: at most 2x, pinned to 2 cores:
// `taskset -c 0,1 corvane_bench --benchmark_filter=BM_RegisterPanelOpen`).
#include "cloud/firestore.h"
#include "features/cajas/presentation/pages/register_details_widget.h"
#include "localcloud/store/document_store.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Fills a SQLite store with one open register session and its movements, then times a
// RegisterDetailsWidget from construction to figures shown and destruction. Each benchmark owns a
// static PanelStore, one with 50,000 past movements and one with none, and openPanel() installs
// its Firestore as the global instance for the length of the run. The members are declared so that
// destruction drops db first, then store, and removes the folder last.
struct PanelStore {
    QTemporaryDir dir;
    std::shared_ptr<localcloud::SqliteDocumentStore> store;
    std::unique_ptr<cloud::Firestore> db;

    explicit PanelStore(int pastMovements) {
        store = localcloud::openDocumentStore(dir.filePath("store.sqlite"));
        db = std::make_unique<cloud::Firestore>(store);
        const cloud::Timestamp opened = cloud::Timestamp::now();
        std::vector<std::pair<std::string, cloud::Map>> docs;
        docs.push_back({"register-sessions/s1", cloud::Map{{"id", "s1"},
                                                           {"registerId", "caja-1"},
                                                           {"status", "open"},
                                                           {"openedAt", opened},
                                                           {"baseCashMXN", 500.0},
                                                           {"openedBy", cloud::Map{{"name", "Ana"}}}}});
        // The session follows from the time: anything before the opening belongs to "old",
        // anything else to "s1".
        auto movement = [&](int i, cloud::Timestamp at) {
            const std::string id = "t" + std::to_string(i);
            return std::pair<std::string, cloud::Map>{"register-transactions/" + id,
                                                      cloud::Map{{"id", id},
                                                                 {"registerId", "caja-1"},
                                                                 {"sessionId", at < opened ? "old" : "s1"},
                                                                 {"type", "sale"},
                                                                 {"category", "sale"},
                                                                 {"saleId", "ORD-" + std::to_string(100000 + i)},
                                                                 {"amount", 10.5},
                                                                 {"timestamp", at}}};
        };
        // Past movements lie 10 minutes apart and end 10 minutes before the opening, so all of
        // them fall in "old". With 50,000 the first is 500,000 minutes back, about 347 days.
        for (int i = 0; i < pastMovements; ++i)
            docs.push_back(
                movement(i, cloud::Timestamp{opened.micros - std::int64_t(pastMovements - i) * 600'000'000}));
        // Numbering goes on from the past movements so that no id repeats: t50000 to t50019 in the
        // large store, t0 to t19 in the fresh one.
        for (int i = 0; i < 20; ++i)
            docs.push_back(movement(pastMovements + i, cloud::Timestamp{opened.micros + (i + 1) * 1000}));
        store->bulkSet(docs);
    }
};

void openPanel(benchmark::State& state, PanelStore& s) {
    cloud::Firestore::setInstance(s.db.get());
    for (auto _ : state) {
        RegisterDetailsConfig config;
        config.registerId = "caja-1";
        config.orgId = "org-demo";
        config.branchId = "suc-centro";
        config.exchangeRate = 17.5;
        auto panel = std::make_unique<RegisterDetailsWidget>(config);
        panel->resize(1280, 656);
        panel->show();
        QDeadlineTimer deadline(20000);
        // Short turns of the event loop let the panel load while its state is checked between
        // them. The deadline keeps a panel that never fills from hanging the run.
        while (!panel->figuresShown() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Base cash of 500.00 plus 20 sales of 10.50 gives 71,000 cents. One old movement counted
        // by mistake would make it 72,050.
        if (panel->theoreticalCents() != 50000 + 20 * 1050) state.SkipWithError("wrong figures");
    }
    cloud::Firestore::setInstance(nullptr);
}

void BM_RegisterPanelOpen(benchmark::State& state) {
    // Static, because the harness may call this function several times while it settles the
    // iteration count, and the store should be filled once.
    static PanelStore store(50'000);
    openPanel(state, store);
}
BENCHMARK(BM_RegisterPanelOpen)->Unit(benchmark::kMillisecond);

void BM_RegisterPanelOpenFresh(benchmark::State& state) {
    static PanelStore store(0);
    openPanel(state, store);
}
BENCHMARK(BM_RegisterPanelOpenFresh)->Unit(benchmark::kMillisecond);

}  // namespace
