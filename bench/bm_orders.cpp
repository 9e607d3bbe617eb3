// A counted-cash sale from the sales state holder to the new order arriving in the live order list, on the
// real local cloud (SQLite store, functions over 127.0.0.1), beside the floor of one empty POST to the same
// server.
#include "busy_day.h"
#include "cloud/auth.h"
#include "cloud/firestore.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/data/firebase_printer_config_repo.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/pos/services/auto_printing.h"
#include "features/pos/services/printer_config_service.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/serve/server_thread.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"
#include "services/environment_config.h"
#include "services/functions_client.h"
#include "support/event_loop.h"
#include "support/test_cloud.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

bool waitUntil(const std::function<bool()>& done) { return busyday::waitUntil(done, std::chrono::seconds(10)); }

// The tests' small installation with the cash register open and the cashier signed in; the branch's day
// already holds `dayOrders` orders.
struct BenchCloud {
    testcloud::LocalCloud cloud;
    std::string token;

    explicit BenchCloud(int dayOrders = 0) {
        cloud.seed();
        cloud.signIn(cloud.cashier);
        token = cloud.tokenOf(cloud.cashier);
        cloud.post("updateRegisterOnCall", testcloud::registerOp("open", "caja-1", {{"baseCashMXN", 0.0}}), token);
        busyday::fillDay(*cloud.store, dayOrders);
    }
};

// The same branch served by corvane-cloud serve's code (on a thread of its own, over 127.0.0.1; SQLite or
// a copy on PostgreSQL), with the terminal on the network backends: its documents, listeners, sign-in and
// functions all go through the server. `watchers` more terminals keep the day's order list open.
struct RemoteBenchCloud {
    BenchCloud local;  // seeds the store and opens the cash register
    busyday::Served served;
    std::unique_ptr<localcloud::RemoteCloud> remote;
    std::vector<std::unique_ptr<localcloud::RemoteCloud>> watchers;
    std::vector<std::unique_ptr<FirebaseOrderRepo>> watcherRepos;
    std::vector<std::unique_ptr<OrderCubit>> watcherLists;

    RemoteBenchCloud(int dayOrders, bool onPostgres, int watcherCount = 0)
        : local(dayOrders), served(local.cloud.storeFile(), local.cloud.secretFile(), onPostgres) {
        if (!served.error.empty()) return;
        const testcloud::Cashier c = local.cloud.cashier;
        remote = busyday::terminal(served, local.cloud.dataDir(), "seller", c.email, c.password, true);
        EnvironmentConfig::setFunctionsBaseUrl(remote->functionsBaseUrl());
        for (int i = 0; i < watcherCount; ++i) {
            watchers.push_back(
                busyday::terminal(served, local.cloud.dataDir(), "w" + QString::number(i), c.email, c.password, false));
            watcherRepos.push_back(std::make_unique<FirebaseOrderRepo>(watchers.back()->firestore()));
            watcherLists.push_back(std::make_unique<OrderCubit>(*watcherRepos.back()));
            watcherLists.back()->watchOrdersByBranchId("suc-centro");
        }
    }
    bool hasEverywhere(const std::string& orderId) const {
        for (const auto& l : watcherLists)
            if (!hasOrder(*l, orderId)) return false;
        return true;
    }
    static bool hasOrder(const OrderCubit& list, const std::string& orderId) {
        auto* loaded = list.as<OrdersLoaded>();
        if (!loaded) return false;
        for (const auto& o : loaded->orders)
            if (o.id == orderId) return true;
        return false;
    }
};

Sale countedCashSale(const std::string& id) {
    Sale s = testcloud::counterSale(id, {testcloud::burgerLine(89.0, 2)});
    s.type = "Efectivo";
    s.total = 178.0;
    s.totalPaid = 178.0;
    s.cashReceived = 200.0;
    s.cashChange = 22.0;
    s.paymentMethod = "cash";
    s.paymentForm = "01";
    s.cashBreakdown = CashBreakdown{.bill200 = 1};
    s.cashChangeBreakdown = CashBreakdown{.bill20 = 1, .coin2 = 1};
    return s;
}

// From the sale's function call to the new order in the seller's live list of the day (and, with
// watchers, in every other terminal's list: "everywhere_ms").
void saleEndToEnd(benchmark::State& state, RemoteBenchCloud* remote, std::int64_t firstId) {
    FirebaseSalesRepo repo;
    SalesCubit sales(repo);
    FirebaseOrderRepo orderRepo;
    OrderCubit orders(orderRepo);
    orders.watchOrdersByBranchId("suc-centro");
    waitUntil([&] { return orders.is<OrdersLoaded>(); });
    if (remote) waitUntil([&] { return remote->hasEverywhere("seed-0"); });
    std::int64_t n = 0;
    double everywhere = 0;
    for (auto _ : state) {
        std::string orderId;
        auto post = [](SalesCubit& s, Sale sale, std::string& out) -> QCoro::Task<void> {
            FunctionResult r = co_await s.createSale(std::move(sale));
            out = isSuccess(r) ? r.get("createdSaleId").asString() : "failed";
        };
        QElapsedTimer clock;
        clock.start();
        post(sales, countedCashSale(std::to_string(firstId + (++n))), orderId);
        const bool arrived = waitUntil([&] {
            if (orderId.empty() || orderId == "failed") return orderId == "failed";
            return RemoteBenchCloud::hasOrder(orders, orderId);
        });
        if (!arrived || orderId == "failed") {
            state.SkipWithError("the sale did not reach the live list");
            break;
        }
        if (remote && !remote->watchers.empty()) {
            state.PauseTiming();
            waitUntil([&] { return remote->hasEverywhere(orderId); });
            everywhere += static_cast<double>(clock.nsecsElapsed()) / 1e6;
            state.ResumeTiming();
        }
    }
    state.counters["sales"] = static_cast<double>(n);
    if (remote && !remote->watchers.empty())
        state.counters["everywhere_ms"] = everywhere / std::max<double>(1, static_cast<double>(n));
}

// Argument: the orders already in the day.
void BM_SaleEndToEnd(benchmark::State& state) {
    BenchCloud cloud(static_cast<int>(state.range(0)));
    saleEndToEnd(state, nullptr, 1'700'000'000'000);
}
BENCHMARK(BM_SaleEndToEnd)->Unit(benchmark::kMillisecond)->Arg(300)->Arg(3000)->Iterations(60);

// Arguments: the orders already in the day, the terminals besides the seller keeping the day's list open.
template <bool onPostgres>
void saleEndToEndRemote(benchmark::State& state) {
    RemoteBenchCloud cloud(static_cast<int>(state.range(0)), onPostgres, static_cast<int>(state.range(1)));
    if (!cloud.served.error.empty()) {
        state.SkipWithError(cloud.served.error.c_str());
        return;
    }
    saleEndToEnd(state, &cloud, 1'700'000'100'000);
}
void BM_SaleEndToEndRemote(benchmark::State& state) { saleEndToEndRemote<false>(state); }
BENCHMARK(BM_SaleEndToEndRemote)
    ->Unit(benchmark::kMillisecond)
    ->Args({300, 0})
    ->Args({300, 19})
    ->Args({3000, 19})
    ->Iterations(40);
void BM_SaleEndToEndRemotePostgres(benchmark::State& state) { saleEndToEndRemote<true>(state); }
BENCHMARK(BM_SaleEndToEndRemotePostgres)
    ->Unit(benchmark::kMillisecond)
    ->Args({300, 0})
    ->Args({300, 19})
    ->Args({3000, 19})
    ->Iterations(40);

// One POST on a kept connection plus one durable commit: what a sale cannot go below. Argument: 1 for the
// commit on PostgreSQL.
void BM_SaleFloor(benchmark::State& state) {
    BenchCloud cloud;
    QUrl origin(cloud.cloud.server->functionsBaseUrl());
    origin.setPath({});
    std::unique_ptr<conformance::StoreTarget> postgres;
    std::shared_ptr<cloud::DocumentBackend> store = cloud.cloud.store;
    if (state.range(0) == 1) {
        if (conformance::postgresServer().empty()) {
            state.SkipWithError("CORVANE_TEST_POSTGRES is not set");
            return;
        }
        postgres = std::make_unique<conformance::StoreTarget>("postgresql");
        store = postgres->open();
    }
    busyday::Floor floor(origin, *store);
    for (auto _ : state) floor.once();
}
BENCHMARK(BM_SaleFloor)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(200);

void BM_LoopbackPostFloor(benchmark::State& state) {
    BenchCloud cloud;
    const QUrl url(cloud.cloud.server->functionsBaseUrl() + "/benchFloor");
    for (auto _ : state) {
        bool done = false;
        auto post = [](QUrl u, QString token, bool& flag) -> QCoro::Task<void> {
            const QByteArray body("{}");
            co_await FunctionsClient::post(u, body, token);
            flag = true;
        };
        post(url, QString::fromStdString(cloud.token), done);
        if (!waitUntil([&] { return done; })) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(BM_LoopbackPostFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From the sale function call to the kitchen ticket's bytes at the recording spooler of a terminal in the
// same process (its automatic printing claims the new order and prints it). Goal: within 10x the floor.
void BM_OrderToKitchenTicket(benchmark::State& state) {
    BenchCloud cloud(static_cast<int>(state.range(0)));
    const QByteArray oldData = qgetenv("CORVANE_DATA_DIR");
    qputenv("CORVANE_DATA_DIR", cloud.cloud.dataDir().toUtf8());
    corvane::Preferences::setString("selectedSalesPrinter", "Caja");
    corvane::Preferences::setString("selectedKitchenPrinter", "Cocina");
    corvane::printing::RecordingRawPrinter spooler({"Caja", "Cocina"});
    corvane::printing::ScopedRawPrinter use(spooler);
    FirebaseSalesRepo repo;
    SalesCubit sales(repo);
    FirebaseOrderRepo orderRepo;
    FirebasePrinterConfigRepo configRepo;
    OrderCubit orders(orderRepo);
    PrinterConfigCubit config(configRepo);
    QObject page;
    PosAutoPrinting::Sources sources;
    sources.orders = &orders;
    sources.printerConfig = &config;
    sources.context = [] {
        TerminalContext c;
        AppUser user;
        user.branchId = "suc-centro";
        c.user = user;
        return c;
    };
    auto* printing = new PosAutoPrinting(std::move(sources), &page);
    printing->start("suc-centro");
    waitUntil([&] { return orders.is<OrdersLoaded>() && config.is<PrinterConfigLoaded>(); });
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto before = spooler.documents().size();
        Sale sale = countedCashSale(std::to_string(1'700'000'500'000 + (++n)));
        sale.printKitchenOnly = true;  // the kitchen ticket alone: no receipt in front of it
        auto post = [](SalesCubit& s, Sale sale) -> QCoro::Task<void> { (void)co_await s.createSale(std::move(sale)); };
        post(sales, std::move(sale));
        const bool printed = waitUntil([&] {
            const auto docs = spooler.documents();
            return docs.size() > before && docs.back().printer == "Cocina" && docs.back().finished;
        });
        if (!printed) {
            state.SkipWithError("no kitchen ticket");
            break;
        }
    }
    PrinterConfigService::resetForTests();
    if (oldData.isEmpty())
        qunsetenv("CORVANE_DATA_DIR");
    else
        qputenv("CORVANE_DATA_DIR", oldData);
}
BENCHMARK(BM_OrderToKitchenTicket)->Unit(benchmark::kMillisecond)->Arg(300)->Iterations(60);

}  // namespace
