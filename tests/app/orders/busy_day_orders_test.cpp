// The terminal's live list of the day's orders on a busy day: a commit makes the list read again only the
// orders it wrote, and every other order stays the very object the list held before. On each store, in the
// terminal's own process and through a served cloud's stream (there with the writes a terminal may make).
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "localcloud/serve/remote_fixture.h"
#include "localcloud/store/document_codec.h"
#include "platform/clock.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <map>

using cloud::Map;
using namespace std::chrono_literals;

namespace {

const QDate kDay(2026, 3, 1);

cloud::Timestamp at(int minute) {
    return cloud::Timestamp::fromDateTime(QDateTime(kDay, QTime(8, 0), Qt::LocalTime).addSecs(60LL * minute));
}

Map order(const std::string& id, int number, cloud::Timestamp when, const std::string& branch = "suc-centro") {
    cloud::List lines{Map{{"id", "p-1"}, {"name", "Hamburguesa"}, {"price", 89.0}, {"quantity", 2}}};
    return Map{{"id", id},
               {"orderNumber", number},
               {"orgId", "org-demo"},
               {"branchId", branch},
               {"status", "pending"},
               {"products", lines},
               {"total", 178.0},
               {"totalPaid", 0.0},
               {"change", 0.0},
               {"source", "POS"},
               {"timestamp", when},
               {"isTakeaway", false},
               {"isDriveThru", false}};
}

// (store kind, served): the list in the terminal's process on the store itself, or on a terminal of a
// served cloud whose stream brings the changes.
using Where = std::tuple<std::string, bool>;

class BusyDayOrders : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override {
        const auto& [kind, served] = GetParam();
        if (kind == "postgresql") {
            if (conformance::postgresServer().empty())
                GTEST_SKIP() << "CORVANE_TEST_POSTGRES is not set (scripts/test.sh starts a throwaway cluster)";
            target_ = std::make_unique<conformance::StoreTarget>("postgresql");
            ASSERT_TRUE(target_->available());
        }
        const std::string address = target_ ? target_->address() : std::string();
        if (served) {
            cloud_ = std::make_unique<remotetest::ServedCloud>(localcloud::ServeOptions{}, address);
            terminal_ = cloud_->terminal("lista");
            writer_ = cloud_->terminal("caja");
            remotetest::ServedCloud::signIn(*terminal_, cloud_->cashier);
            remotetest::ServedCloud::signIn(*writer_, cloud_->cashier);
        } else {
            cloud_ = std::make_unique<remotetest::ServedCloud>(remotetest::ServedCloud::NoServer{}, address);
            local_ = std::make_unique<cloud::Firestore>(cloud_->store);
        }
        // The seeded order of the branch is today's: the day here is kDay, so it is not in the list.
        std::vector<std::pair<std::string, Map>> day;
        for (int i = 0; i < 300; ++i)
            day.emplace_back("orders/d-" + std::to_string(i), order("d-" + std::to_string(i), 100 + i, at(i)));
        cloud_->bulkSet(day);
    }

    cloud::Firestore& db() { return local_ ? *local_ : terminal_->firestore(); }

    // Writes in one commit as another terminal would: through the list's own store handle, or through a
    // second terminal of the served cloud.
    void write(const std::vector<cloud::DocumentWrite>& writes) {
        cloud::Firestore& w = writer_ ? writer_->firestore() : *local_;
        testsupport::await(w.runTransaction([&w, writes](cloud::Transaction& tx) -> cloud::Value {
            for (const auto& x : writes) {
                const cloud::DocumentReference ref = w.doc(x.path);
                if (x.kind == cloud::DocumentWrite::Kind::Set)
                    tx.set(ref, x.data);
                else if (x.kind == cloud::DocumentWrite::Kind::Update)
                    tx.update(ref, x.data);
                else
                    tx.remove(ref);
            }
            return true;
        }));
    }

    corvane::ScopedClock clock_{QDateTime(kDay, QTime(13, 0), Qt::LocalTime)};
    std::unique_ptr<conformance::StoreTarget> target_;
    std::unique_ptr<remotetest::ServedCloud> cloud_;
    std::unique_ptr<localcloud::RemoteCloud> terminal_;
    std::unique_ptr<localcloud::RemoteCloud> writer_;
    std::unique_ptr<cloud::Firestore> local_;
};

TEST_P(BusyDayOrders, ACommitRereadsOnlyTheOrdersItWrote) {
    FirebaseOrderRepo repo(db());
    OrderCubit list(repo);
    int states = 0;
    auto sub = list.listen([&](const OrdersStates& s) { states += std::holds_alternative<OrdersLoaded>(s); });
    list.watchOrdersByBranchId("suc-centro");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return list.is<OrdersLoaded>() && list.as<OrdersLoaded>()->orders.size() == 300; }, 20s));
    testsupport::spinFor(500ms);  // a late look at the seeding commit would show here, not in a step

    using Kind = cloud::DocumentWrite::Kind;
    struct Step {
        const char* what;
        bool terminalMay;  // a terminal of a served cloud may write it (the rest come from the functions)
        std::vector<cloud::DocumentWrite> writes;
        std::vector<std::string> rewritten;  // the orders read again (new or changed)
        std::vector<std::string> gone;
        int sizeChange;
    };
    const std::vector<Step> steps{
        {"a new order", false, {{Kind::Set, "orders/nueva", order("nueva", 900, at(400))}}, {"nueva"}, {}, 1},
        {"an order finished", true, {{Kind::Update, "orders/d-7", Map{{"status", "finished"}}}}, {"d-7"}, {}, 0},
        {"two orders printed in one commit",
         true,
         {{Kind::Update, "orders/d-10", Map{{"printed", true}}}, {Kind::Update, "orders/d-11", Map{{"printed", true}}}},
         {"d-10", "d-11"},
         {},
         0},
        {"an order moved to another branch and one deleted",
         false,
         {{Kind::Update, "orders/d-8", Map{{"branchId", "suc-otra"}}}, {Kind::Delete, "orders/d-9", {}}},
         {},
         {"d-8", "d-9"},
         -2},
    };
    const bool served = std::get<1>(GetParam());
    for (const Step& step : steps) {
        if (served && !step.terminalMay) continue;
        SCOPED_TRACE(step.what);
        const SharedOrders before = list.as<OrdersLoaded>()->orders;
        std::map<std::string, const SaleOrder*> held;
        for (std::size_t i = 0; i < before.size(); ++i) held[before[i].id] = before.shared(i).get();
        const int statesBefore = states;
        const std::uint64_t decodes = localcloud::store::decodeCount();

        write(step.writes);
        ASSERT_TRUE(testsupport::spinUntil([&] { return states > statesBefore; }, 10s));
        testsupport::spinFor(100ms);  // a second state for the same commit would show here
        EXPECT_EQ(states, statesBefore + 1);

        // Every decode in this process counts: the commit reads what it overwrites and the list what was
        // written; when served, also the server's access checks and every message on the wire. A few
        // documents, not the day's 300.
        const std::size_t bound = served ? 20 : 4 * step.writes.size() + 2;
        EXPECT_LE(localcloud::store::decodeCount() - decodes, bound);
        const SharedOrders& after = list.as<OrdersLoaded>()->orders;
        ASSERT_EQ(static_cast<int>(after.size()), static_cast<int>(before.size()) + step.sizeChange);
        for (std::size_t i = 0; i < after.size(); ++i) {
            const SaleOrder& o = after[i];
            const bool rewritten =
                std::find(step.rewritten.begin(), step.rewritten.end(), o.id) != step.rewritten.end();
            if (rewritten) {
                EXPECT_NE(after.shared(i).get(), held[o.id]) << o.id;
            } else {
                EXPECT_EQ(after.shared(i).get(), held[o.id]) << o.id << " was read again";
            }
        }
        for (const std::string& id : step.gone)
            EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const SaleOrder& o) { return o.id == id; })) << id;
    }
    const SharedOrders& last = list.as<OrdersLoaded>()->orders;
    auto finished = std::find_if(last.begin(), last.end(), [](const SaleOrder& o) { return o.id == "d-7"; });
    ASSERT_NE(finished, last.end());
    EXPECT_EQ(finished->status, "finished");
    if (!served) {
        EXPECT_EQ(last.size(), 299u);
        EXPECT_EQ(last.back().id, "nueva");  // in the result's order (by time)
    }
}

// The day's query itself: each snapshot after a commit is made in the result the listener shares with the
// snapshots it delivered (not a copy of the day), and its changes place the written orders in a list that
// follows them alone.
TEST_P(BusyDayOrders, SnapshotsShareTheDayAndPlaceWhatChanged) {
    const cloud::Query day = db().collection("orders")
                                 .where("branchId", cloud::Op::Eq, "suc-centro")
                                 .where("timestamp", cloud::Op::Ge, at(0))
                                 .where("timestamp", cloud::Op::Le, at(24 * 60 - 1));
    int snapshots = 0;
    std::weak_ptr<const cloud::QuerySnapshot::Documents> last;
    bool shared = true, follows = true;
    std::vector<std::string> followed, changed;
    auto reg = day.onSnapshot([&](const cloud::QuerySnapshot& s) {
        if (++snapshots > 1) shared = shared && s.sharedDocs() == last.lock();
        last = s.sharedDocs();  // not held: the next snapshot may be made in it
        follows = cloud::followChanges(followed, s, [](const cloud::DocumentChange& c) { return c.doc.path(); });
        for (std::size_t i = 0; follows && i < s.size(); ++i) follows = followed[i] == s.docs()[i].path();
        changed.clear();
        for (const auto& c : s.docChanges()) changed.push_back(c.doc.path());
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return snapshots > 0 && followed.size() == 300; }, 20s));
    testsupport::spinFor(500ms);

    using Kind = cloud::DocumentWrite::Kind;
    struct Step {
        const char* what;
        bool terminalMay;
        std::vector<cloud::DocumentWrite> writes;
        std::vector<std::string> changed;
    };
    const std::vector<Step> steps{
        {"an order finished", true, {{Kind::Update, "orders/d-7", Map{{"status", "finished"}}}}, {"orders/d-7"}},
        {"an order moved to the end of the day",
         false,
         {{Kind::Update, "orders/d-20", Map{{"timestamp", at(900)}}}},
         {"orders/d-20"}},
        {"a new order and one deleted",
         false,
         {{Kind::Set, "orders/nueva", order("nueva", 900, at(5))}, {Kind::Delete, "orders/d-30", {}}},
         {"orders/d-30", "orders/nueva"}},
    };
    const bool served = std::get<1>(GetParam());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = snapshots;
        // What a terminal may not write, the served cloud's own functions would: straight into its store.
        if (served && !step.terminalMay)
            cloud_->store->commit(step.writes);
        else
            write(step.writes);
        ASSERT_TRUE(testsupport::spinUntil([&] { return snapshots > before; }, 10s));
        testsupport::spinFor(100ms);
        EXPECT_EQ(snapshots, before + 1);
        EXPECT_TRUE(shared) << "the day's result was copied for a snapshot";
        EXPECT_TRUE(follows) << "the changes do not place the written orders";
        EXPECT_EQ(changed, step.changed);
    }
    EXPECT_EQ(followed.back(), "orders/d-20");
}

INSTANTIATE_TEST_SUITE_P(Stores, BusyDayOrders,
                         ::testing::Combine(::testing::ValuesIn(conformance::storeKinds()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Where>& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_served" : "_inProcess");
                         });

}  // namespace
