// Live lists on a served cloud: N terminals (each its own event stream) keep the day's orders of one
// branch open, 300 orders in the day; one terminal commits a change to an order, and the time runs until
// every terminal's list has it. BM_ListenFanout20 beside BM_ListenFanout1; argument 1 serves the
// installation from PostgreSQL.
#include "busy_day.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "support/test_cloud.h"

#include <benchmark/benchmark.h>

namespace {

// The member order carries the lifetimes: lists use repos, repos use the terminals' Firestore, and
// terminals talk to the served cloud. Destruction runs in reverse, so each user goes before what
// it uses.
struct Fanout {
    testcloud::LocalCloud cloud;
    std::unique_ptr<busyday::Served> served;
    std::vector<std::unique_ptr<localcloud::RemoteCloud>> terminals;
    std::vector<std::unique_ptr<FirebaseOrderRepo>> repos;
    std::vector<std::unique_ptr<OrderCubit>> lists;

    // When serving fails, it returns early with no terminals or lists, so a caller has to look at
    // served->error before touching them.
    Fanout(int streams, bool onPostgres) {
        cloud.seed();
        busyday::fillDay(*cloud.store, 300);
        served = std::make_unique<busyday::Served>(cloud.storeFile(), cloud.secretFile(), onPostgres);
        if (!served->error.empty()) return;
        for (int i = 0; i < streams; ++i) {
            terminals.push_back(busyday::terminal(*served, cloud.dataDir(), "t" + QString::number(i),
                                                  cloud.cashier.email, cloud.cashier.password, false));
            repos.push_back(std::make_unique<FirebaseOrderRepo>(terminals.back()->firestore()));
            lists.push_back(std::make_unique<OrderCubit>(*repos.back()));
            lists.back()->watchOrdersByBranchId("suc-centro");
        }
    }

    // True only when each list is loaded and shows the order with this very client; a missing
    // order or an empty clientId counts as not yet arrived.
    bool everyListHas(const std::string& orderId, const std::string& clientId) const {
        for (const auto& l : lists) {
            auto* loaded = l->as<OrdersLoaded>();
            if (!loaded) return false;
            bool found = false;
            for (const auto& o : loaded->orders)
                if (o.id == orderId) found = o.clientId && *o.clientId == clientId;
            if (!found) return false;
        }
        return true;
    }
};

void listenFanout(benchmark::State& state, int streams) {
    Fanout f(streams, state.range(0) == 1);
    if (!f.served->error.empty()) {
        state.SkipWithError(f.served->error.c_str());
        return;
    }
    // Lets the lists load their first 300 orders before the loop, which keeps that loading out of
    // the measured time.
    busyday::waitUntil(
        [&] {
            for (const auto& l : f.lists)
                if (!l->is<OrdersLoaded>() || l->as<OrdersLoaded>()->orders.size() < 300) return false;
            return true;
        },
        std::chrono::seconds(60));
    std::int64_t n = 0;
    for (auto _ : state) {
        // Orders are reused in turn, but the client is new each time: the first pass writes cli-1
        // to seed-0, and pass 301 would write cli-301 to it. An old value can therefore not pass
        // for the new one.
        const std::string orderId = "seed-" + std::to_string(n % 300);
        const std::string client = "cli-" + std::to_string(++n);
        cloud::Map fields{{"clientId", client}};
        // The first terminal is writer and listener at once, so its own list is among those waited
        // for.
        f.terminals.front()->documents().commit({{cloud::DocumentWrite::Kind::Update, "orders/" + orderId, fields}});
        if (!busyday::waitUntil([&] { return f.everyListHas(orderId, client); }, std::chrono::seconds(20))) {
            state.SkipWithError("a stream did not get the change");
            break;
        }
    }
}

void BM_ListenFanout1(benchmark::State& state) { listenFanout(state, 1); }
// Arg 0 leaves PostgreSQL off and Arg 1 turns it on. With 60 iterations, the orders seed-0 to
// seed-59 are changed once each.
BENCHMARK(BM_ListenFanout1)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(60);
void BM_ListenFanout20(benchmark::State& state) { listenFanout(state, 20); }
BENCHMARK(BM_ListenFanout20)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(60);

}  // namespace
