// The day's live order list, the print claim and the order writes over the real SQLite store.
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "localcloud/store/document_store.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "support/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;
using namespace std::chrono_literals;

namespace {

// A minimal order with two details the tests lean on: it has no "printed" key at all, and it
// carries "extraKey", which a partial update must leave alone.
Map order(const std::string& id, const QDateTime& at, const std::string& branch = "suc-centro") {
    return Map{{"id", id},
               {"orderNumber", 1},
               {"orgId", "org-demo"},
               {"branchId", branch},
               {"clientId", Value()},
               {"status", "pending"},
               {"products", cloud::List{}},
               {"total", 10.0},
               {"totalPaid", 0.0},
               {"change", 0.0},
               {"source", "POS"},
               {"timestamp", cloud::Timestamp::fromDateTime(at)},
               {"isTakeaway", false},
               {"isDriveThru", false},
               {"extraKey", "kept"}};
}

class OrderList : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not as listed here. Each one needs those
    // before it: the folder holds the store's file, and the cubit uses the repo. They are
    // destroyed in reverse, so the folder goes last.
    OrderList()
        : store_(localcloud::openDocumentStore(dir_.filePath("s.sqlite"))), db_(store_), repo_(db_), cubit_(repo_) {}

    // Writes straight into the store, past the repo and the cubit, so the list can learn of the
    // change only through its subscription. An existing order with the same id is replaced whole.
    void put(const std::string& id, Map data) { store_->bulkSet({{"orders/" + id, std::move(data)}}); }
    // Sorted, so comparisons do not depend on the list's order. It is also empty when the state is
    // not a loaded list, which lets the waits poll through other states; an empty result alone
    // does not prove an empty day.
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        if (auto* l = cubit_.as<OrdersLoaded>())
            for (const auto& o : l->orders) out.push_back(o.id);
        std::sort(out.begin(), out.end());
        return out;
    }

    QTemporaryDir dir_;
    std::shared_ptr<localcloud::SqliteDocumentStore> store_;
    cloud::Firestore db_;
    FirebaseOrderRepo repo_;
    OrderCubit cubit_;
};

const QDate kDay(2026, 3, 1);

}  // namespace

TEST_F(OrderList, TheDayIsFixedWhenTheListStarts) {
    corvane::ScopedClock noon(QDateTime(kDay, QTime(12, 0), Qt::LocalTime));
    // The four orders mark the edges: the first and the last millisecond of the day belong to it,
    // one millisecond before midnight does not, and noon in another branch does not either.
    put("first", order("first", QDateTime(kDay, QTime(0, 0, 0, 0), Qt::LocalTime)));
    put("last", order("last", QDateTime(kDay, QTime(23, 59, 59, 999), Qt::LocalTime)));
    put("yesterday", order("yesterday", QDateTime(kDay.addDays(-1), QTime(23, 59, 59, 999), Qt::LocalTime)));
    put("other", order("other", QDateTime(kDay, QTime(12, 0), Qt::LocalTime), "suc-otra"));
    std::vector<std::string> seen;
    // Keeps the index of each state within the variant. The last check of this test looks for "1",
    // so it must follow any change in the order of the alternatives.
    auto sub = cubit_.listen([&](const OrdersStates& s) { seen.push_back(std::to_string(s.index())); });
    cubit_.watchOrdersByBranchId("suc-centro");
    EXPECT_TRUE(cubit_.is<OrdersLoading>());
    ASSERT_TRUE(testsupport::spinUntil([&] { return cubit_.is<OrdersLoaded>(); }));
    EXPECT_EQ(ids(), (std::vector<std::string>{"first", "last"}));

    // After midnight the list keeps the day it started with.
    corvane::ScopedClock tomorrow(QDateTime(kDay.addDays(1), QTime(0, 5), Qt::LocalTime));
    // Written before "late" on purpose: when the list shows "late", the commit of "tomorrow" has
    // already been made, so its absence means it was left out and not merely slow.
    put("tomorrow", order("tomorrow", QDateTime(kDay.addDays(1), QTime(0, 1), Qt::LocalTime)));
    put("late", order("late", QDateTime(kDay, QTime(23, 0), Qt::LocalTime)));
    ASSERT_TRUE(testsupport::spinUntil([&] { return ids().size() == 3; }));
    EXPECT_EQ(ids(), (std::vector<std::string>{"first", "last", "late"}));

    // Started again, the list shows the new day and emits no loading state while a list is shown.
    seen.clear();
    cubit_.watchOrdersByBranchId("suc-centro");
    // Waits for the exact list, because the three orders of the old day must go as well as the new
    // one appear.
    ASSERT_TRUE(testsupport::spinUntil([&] { return ids() == std::vector<std::string>{"tomorrow"}; }));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "1"), 0);
}

// No order is written, yet the list must reach the loaded state; a view could not otherwise tell a
// day without orders from one still loading.
TEST_F(OrderList, AnEmptyDayIsALoadedEmptyList) {
    cubit_.watchOrdersByBranchId("suc-centro");
    ASSERT_TRUE(testsupport::spinUntil([&] { return cubit_.is<OrdersLoaded>(); }));
    EXPECT_TRUE(cubit_.as<OrdersLoaded>()->orders.empty());
}

TEST_F(OrderList, OneUnreadableOrderFailsTheSnapshotUntilItIsFixed) {
    put("a", order("a", QDateTime::currentDateTime()));
    corvane::log::LogCapture capture;
    cubit_.watchOrdersByBranchId("suc-centro");
    ASSERT_TRUE(testsupport::spinUntil([&] { return cubit_.is<OrdersLoaded>(); }));
    Map broken = order("b", QDateTime::currentDateTime());
    // The id is a number where the order needs text, so this one document cannot be read. "a" is
    // still fine, but the list turns to an error instead of leaving "b" out silently.
    broken.set("id", 42);
    put("b", broken);
    ASSERT_TRUE(testsupport::spinUntil([&] { return cubit_.is<OrdersError>(); }));
    // rfind with position 0 tests only the start of the text; the rest depends on the failure.
    EXPECT_EQ(cubit_.as<OrdersError>()->message.rfind("Failed to fetch orders: ", 0), 0u);
    EXPECT_FALSE(capture.consoleLines().empty());
    // Nobody calls watch again here: the subscription has to survive the error, so that the
    // repaired document alone brings both orders back.
    put("b", order("b", QDateTime::currentDateTime()));
    ASSERT_TRUE(testsupport::spinUntil([&] { return ids().size() == 2; }));
}

TEST_F(OrderList, WatchingTwiceKeepsOneSubscription) {
    int loaded = 0;
    auto sub = cubit_.listen([&](const OrdersStates& s) { loaded += std::holds_alternative<OrdersLoaded>(s); });
    cubit_.watchOrdersByBranchId("suc-centro");
    cubit_.watchOrdersByBranchId("suc-centro");
    ASSERT_TRUE(testsupport::spinUntil([&] { return loaded >= 1; }));
    // Lets late states of the first load arrive before the counter is set to zero, so that the
    // next count belongs to one write only.
    testsupport::spinFor(100ms);
    loaded = 0;
    put("a", order("a", QDateTime::currentDateTime()));
    ASSERT_TRUE(testsupport::spinUntil([&] { return loaded >= 1; }));
    // Time for a second state to arrive. If the first watch were still subscribed, the single
    // write would be counted twice.
    testsupport::spinFor(150ms);
    EXPECT_EQ(loaded, 1);
    // After close, a write must no longer reach the listener. There is nothing to wait for, so the
    // test lets some time pass and checks that the count is unchanged.
    cubit_.close();
    put("c", order("c", QDateTime::currentDateTime()));
    testsupport::spinFor(150ms);
    EXPECT_EQ(loaded, 1);
}

TEST_F(OrderList, PrintClaim) {
    put("a", order("a", QDateTime::currentDateTime()));
    // "printed" holds text here instead of a boolean. Only a real true counts as claimed, so this
    // order can still be claimed, and the claim replaces the text with true.
    Map textPrinted = order("t", QDateTime::currentDateTime());
    textPrinted.set("printed", "yes");
    put("t", textPrinted);
    // The first claim sets the flag and wins, the second finds it set and gets false. The answer
    // is what lets a single caller print the order.
    EXPECT_TRUE(testsupport::await(repo_.claimOrderForPrinting("a")));
    EXPECT_FALSE(testsupport::await(repo_.claimOrderForPrinting("a")));
    EXPECT_EQ(store_->get("orders/a")->get("printed"), Value(true));
    EXPECT_TRUE(testsupport::await(repo_.claimOrderForPrinting("t")));
    EXPECT_EQ(store_->get("orders/t")->get("printed"), Value(true));
    // An order that does not exist cannot be claimed, and the attempt must not create a document
    // for it.
    EXPECT_FALSE(testsupport::await(repo_.claimOrderForPrinting("gone")));
    EXPECT_FALSE(store_->get("orders/gone").has_value());
    try {
        // The slash adds a segment to the path, which then no longer names a document in "orders".
        // That is reported as an exception, unlike the plain false for an order that is missing or
        // already claimed.
        testsupport::await(repo_.claimOrderForPrinting("a/b"));
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error claiming order for printing: ", 0), 0u) << e.what();
    }
}

TEST_F(OrderList, UpdateOrderWritesOnlyTheNamedKeys) {
    put("a", order("a", QDateTime::currentDateTime()));
    // Read before the payment is stored, so this copy still has 0 as the total paid. Writing the
    // whole of it back would turn the 999 below into 0 again.
    SaleOrder o = SaleOrder::fromJson(*store_->get("orders/a"));
    // A payment recorded by the functions after the view read the order must survive the write.
    Map paid = *store_->get("orders/a");
    paid.set("totalPaid", 999.0);
    paid.set("paymentStatus", "paid");
    put("a", paid);
    CashBreakdown change;
    change.coin5 = 1;
    // The second argument names the keys to write. The copy holds every field of the order, but
    // only these two may reach the document.
    testsupport::await(cubit_.updateOrder(o.copyWith({.changeBreakdown = change, .clientId = "cli-1"}),
                                          {"changeBreakdown", "clientId"}));
    const Map stored = *store_->get("orders/a");
    EXPECT_EQ(stored.get("extraKey"), Value("kept"));
    EXPECT_EQ(stored.get("orderNumber"), Value(1));
    EXPECT_EQ(stored.get("clientId"), Value("cli-1"));
    // The document never had this key, so an update that names other keys must not add it.
    EXPECT_FALSE(stored.contains("printed"));
    EXPECT_EQ(stored.get("totalPaid"), Value(999.0));
    EXPECT_EQ(stored.get("paymentStatus"), Value("paid"));
    // Read back through the model, so that the breakdown is compared by value and not by the shape
    // it is stored in.
    EXPECT_EQ(SaleOrder::fromJson(stored).changeBreakdown, change);
}

// A write the store refuses is reported to the view that made it, which tells the cashier; the day's list
// stays as it was for every view (the orders columns, the side menu's count, the automatic printing).
TEST_F(OrderList, AFailedWriteIsReportedToItsCallerAndLeavesTheList) {
    put("a", order("a", QDateTime::currentDateTime()));
    cubit_.watchOrdersByBranchId("suc-centro");
    ASSERT_TRUE(testsupport::spinUntil([&] { return cubit_.is<OrdersLoaded>(); }));
    // Listening starts when the list is already loaded, so whatever lands here was caused by the
    // writes below.
    std::vector<std::size_t> states;
    auto sub = cubit_.listen([&](const OrdersStates& s) { states.push_back(s.index()); });

    corvane::log::LogCapture capture;
    // Built in memory and never stored, so the update has no document to change.
    SaleOrder missing = SaleOrder::fromJson(order("nope", QDateTime::currentDateTime()));
    EXPECT_FALSE(testsupport::await(cubit_.updateOrder(missing, {"clientId"})));
    // The cubit logs last, and its line wraps the repo's own message. Only the start is compared
    // because the ending comes from the store.
    EXPECT_EQ(capture.consoleLines().back().rfind(
                  "🚨 [OrderCubit] Failed to update order nope: Exception: Error updating order: ", 0),
              0u);
    // Cleared so that the four lines counted below come from the status update alone.
    capture.clear();
    EXPECT_FALSE(testsupport::await(cubit_.updateOrderStatus("nope")));
    EXPECT_TRUE(cubit_.is<OrdersLoaded>());
    EXPECT_TRUE(states.empty());
    const auto lines = capture.consoleLines();
    // The call is logged on the way down, cubit then repo, and the failure on the way up, repo
    // then cubit. The count is asserted first because the lines are then read by index.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "📤 [OrderCubit] updateOrderStatus orderId=nope status=finished");
    EXPECT_EQ(lines[1], "🔥 [FirebaseOrderRepo] updateOrderStatus orderId=nope status=finished");
    EXPECT_EQ(lines[2].rfind("🚨 [FirebaseOrderRepo] Error updateOrderStatus orderId=nope: ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("🚨 [OrderCubit] Error updateOrderStatus orderId=nope: ", 0), 0u);

    capture.clear();
    // The same call on an order that exists, made after the two failures, still succeeds. No
    // status is passed: "finished" is what it writes by itself.
    EXPECT_TRUE(testsupport::await(cubit_.updateOrderStatus("a")));
    EXPECT_EQ(store_->get("orders/a")->get("status"), Value("finished"));
    EXPECT_TRUE(capture.containsLine("✅ [FirebaseOrderRepo] updateOrderStatus OK orderId=a"));
    EXPECT_TRUE(capture.containsLine("✅ [OrderCubit] updateOrderStatus completado orderId=a"));
}
