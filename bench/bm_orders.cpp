// A counted-cash sale from the sales state holder to the new order arriving in the live order list, on the
// real local cloud (SQLite store, functions over 127.0.0.1), beside the floor of one empty POST to the same
// server.
#include "cloud/auth.h"
#include "cloud/firestore.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/data/firebase_printer_config_repo.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/pos/presentation/pages/pos_auto_printing.h"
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

#include <QDir>

#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

bool spinUntil(const std::function<bool()>& done) { return testsupport::spinUntil(done, std::chrono::seconds(10)); }

// The tests' small installation with the cash register open and the cashier signed in.
struct BenchCloud {
    testcloud::LocalCloud cloud;
    std::string token;

    BenchCloud() {
        cloud.seed();
        cloud.signIn(cloud.cashier);
        token = cloud.tokenOf(cloud.cashier);
        cloud.post("updateRegisterOnCall", testcloud::registerOp("open", "caja-1", {{"baseCashMXN", 0.0}}), token);
    }
};

// The same branch served by corvane-cloud serve's code (on a thread of its own, over 127.0.0.1), with the
// terminal on the network backends: its documents, listeners, sign-in and functions all go through the server.
struct RemoteBenchCloud {
    BenchCloud local;  // seeds the store and opens the cash register
    std::unique_ptr<localcloud::ServerThread> server;
    std::unique_ptr<localcloud::RemoteCloud> remote;

    RemoteBenchCloud() {
        localcloud::ServeOptions o;
        o.storeFile = local.cloud.storeFile();
        o.secretFile = local.cloud.secretFile();
        server = std::make_unique<localcloud::ServerThread>(o);
        localcloud::RemoteCloudOptions ro;
        ro.servers = {server->origin()};
        ro.sessionFile = QDir(local.cloud.dataDir()).filePath("remote-session.json");
        remote = testsupport::await(localcloud::RemoteCloud::connect(ro));  // now the process's Firestore and Auth
        EnvironmentConfig::setFunctionsBaseUrl(remote->functionsBaseUrl());
        const testcloud::Cashier cashier = local.cloud.cashier;
        testsupport::await([](cloud::Auth& a, testcloud::Cashier who) -> QCoro::Task<void> {
            co_await a.signInWithEmailAndPassword(QString::fromStdString(who.email), QString::fromStdString(who.password));
        }(remote->auth(), cashier));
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

template <typename Cloud>
void saleEndToEnd(benchmark::State& state) {
    Cloud cloud;
    FirebaseSalesRepo repo;
    SalesCubit sales(repo);
    FirebaseOrderRepo orderRepo;
    OrderCubit orders(orderRepo);
    orders.watchOrdersByBranchId("suc-centro");
    spinUntil([&] { return orders.is<OrdersLoaded>(); });
    std::int64_t n = 0;
    for (auto _ : state) {
        std::string orderId;
        auto post = [](SalesCubit& s, Sale sale, std::string& out) -> QCoro::Task<void> {
            FunctionResult r = co_await s.createSale(std::move(sale));
            out = isSuccess(r) ? r.get("createdSaleId").asString() : "failed";
        };
        post(sales, countedCashSale(std::to_string(1'700'000'000'000 + (++n))), orderId);
        const bool arrived = spinUntil([&] {
            if (orderId.empty() || orderId == "failed") return orderId == "failed";
            auto* loaded = orders.as<OrdersLoaded>();
            if (!loaded) return false;
            for (const auto& o : loaded->orders)
                if (o.id == orderId) return true;
            return false;
        });
        if (!arrived || orderId == "failed") {
            state.SkipWithError("the sale did not reach the live list");
            break;
        }
    }
    state.counters["orders"] = static_cast<double>(n);
}
void BM_SaleEndToEnd(benchmark::State& state) { saleEndToEnd<BenchCloud>(state); }
BENCHMARK(BM_SaleEndToEnd)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void BM_SaleEndToEndRemote(benchmark::State& state) { saleEndToEnd<RemoteBenchCloud>(state); }
BENCHMARK(BM_SaleEndToEndRemote)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
        if (!spinUntil([&] { return done; })) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(BM_LoopbackPostFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From the sale function call to the kitchen ticket's bytes at the recording spooler of a terminal in the
// same process (its automatic printing claims the new order and prints it). Goal: within 10x the floor.
void BM_OrderToKitchenTicket(benchmark::State& state) {
    BenchCloud cloud;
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
        AutoPrintContext c;
        AppUser user;
        user.branchId = "suc-centro";
        c.user = user;
        return c;
    };
    auto* printing = new PosAutoPrinting(std::move(sources), &page);
    printing->start("suc-centro");
    spinUntil([&] { return orders.is<OrdersLoaded>() && config.is<PrinterConfigLoaded>(); });
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto before = spooler.documents().size();
        Sale sale = countedCashSale(std::to_string(1'700'000'500'000 + (++n)));
        sale.printKitchenOnly = true;  // the kitchen ticket alone: no receipt in front of it
        auto post = [](SalesCubit& s, Sale sale) -> QCoro::Task<void> { (void)co_await s.createSale(std::move(sale)); };
        post(sales, std::move(sale));
        const bool printed = spinUntil([&] {
            const auto docs = spooler.documents();
            return docs.size() > before && docs.back().printer == "Cocina" && docs.back().finished;
        });
        if (!printed) {
            state.SkipWithError("no kitchen ticket");
            break;
        }
    }
    PrinterConfigService::resetForTests();
    if (oldData.isEmpty()) qunsetenv("CORVANE_DATA_DIR");
    else qputenv("CORVANE_DATA_DIR", oldData);
}
BENCHMARK(BM_OrderToKitchenTicket)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
