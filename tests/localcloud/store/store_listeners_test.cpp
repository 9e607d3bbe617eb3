// Live listeners: first snapshot, changes, removal, errors, and commits made through another connection.
#include "support/store_fixture.h"

#include <QThread>

#include <sqlite3.h>

#include <atomic>

using cloud::ChangeType;
using cloud::Map;
using cloud::Op;
using testsupport::spinFor;
using testsupport::spinUntil;

namespace {

using namespace std::chrono_literals;

// Registers listeners whose callbacks append each snapshot or error to a record, then changes
// documents and compares the record with what should have arrived. Deliveries are queued on an
// event loop, so a test writes, runs the loop with spinUntil until the expected state is there,
// and uses spinFor where nothing more may come. The callbacks hold references to the records,
// which are therefore declared before the registrations and outlive them. Writes come through the
// client, straight through the store, from a second store on the same file, or by raw SQL.
struct DocEvents {
    std::vector<cloud::DocumentSnapshot> snaps;
    std::vector<std::string> errors;
    int offThread = 0;  // deliveries that did not come on the registering thread
};

// Keeps the whole history, so a test can check both the number of deliveries and the content of
// each.
struct QueryEvents {
    std::vector<cloud::QuerySnapshot> snaps;
    std::vector<std::string> errors;
    // An empty list means either that no snapshot has come or that the latest result is empty; a
    // test that must tell them apart looks at snaps.
    std::vector<std::string> lastIds() const {
        std::vector<std::string> out;
        if (!snaps.empty())
            for (const auto& d : snaps.back().docs()) out.push_back(d.id());
        return out;
    }
};

// Must be called on the thread that should receive the deliveries, as that thread is noted here
// and compared in each snapshot callback.
cloud::ListenerRegistration listen(const cloud::DocumentReference& ref, DocEvents& ev) {
    QThread* registering = QThread::currentThread();
    return ref.onSnapshot(
        [&ev, registering](const cloud::DocumentSnapshot& s) {
            // A wrong thread is counted rather than reported on the spot, and the test checks the
            // total at the end.
            if (QThread::currentThread() != registering) ++ev.offThread;
            ev.snaps.push_back(s);
        },
        [&ev](const cloud::Exception& e) { ev.errors.push_back(e.code()); });
}

cloud::ListenerRegistration listen(const cloud::Query& q, QueryEvents& ev) {
    return q.onSnapshot([&ev](const cloud::QuerySnapshot& s) { ev.snaps.push_back(s); },
                        [&ev](const cloud::Exception& e) { ev.errors.push_back(e.code()); });
}

// Reduces a snapshot's changes to type and id, in the order delivered, so they compare directly
// with a literal list.
std::vector<std::pair<ChangeType, std::string>> changes(const cloud::QuerySnapshot& s) {
    std::vector<std::pair<ChangeType, std::string>> out;
    for (const auto& c : s.docChanges()) out.emplace_back(c.type, c.doc.id());
    return out;
}

TEST_F(StoreTest, DocumentListenerDeliversFirstSnapshotThenEveryChange) {
    put("branches/b1", Map{{"isOpen", true}});
    DocEvents ev;
    auto reg = listen(db->doc("branches/b1"), ev);
    EXPECT_TRUE(ev.snaps.empty()) << "the first snapshot is queued, not delivered inside onSnapshot";
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 1; }));
    EXPECT_EQ(ev.snaps[0].get("isOpen"), cloud::Value(true));

    // A write straight to the store: the change comes queued on this thread's loop, never inside the
    // writer's call. (The client's own writes run on its worker thread; their changes come here too.)
    store->commit({{cloud::DocumentWrite::Kind::Update, "branches/b1", Map{{"isOpen", false}}}});
    // The loop has not run since the commit, so a second snapshot at this point could only have
    // come from inside the commit call.
    EXPECT_EQ(ev.snaps.size(), 1u) << "never delivered inside the writer's call";
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 2; }));
    EXPECT_EQ(ev.snaps[1].get("isOpen"), cloud::Value(false));

    // A write that changes nothing, and writes to other documents of the collection, deliver nothing.
    testsupport::await(db->doc("branches/b1").update(Map{{"isOpen", false}}));
    put("branches/b2", Map{{"isOpen", true}});
    // Absence cannot be waited for as a condition, so the loop runs for a fixed time in which a
    // wrong delivery would arrive.
    spinFor(150ms);
    EXPECT_EQ(ev.snaps.size(), 2u);

    testsupport::await(db->doc("branches/b1").remove());
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 3; }));
    // A deletion arrives as an ordinary snapshot whose exists() is false, not as an error.
    EXPECT_FALSE(ev.snaps[2].exists());
    EXPECT_EQ(ev.offThread, 0) << "every delivery on the registering thread";
    EXPECT_TRUE(ev.errors.empty());
}

TEST_F(StoreTest, DocumentListenerOnAMissingDocumentSeesItAppear) {
    DocEvents ev;
    auto reg = listen(db->doc("users/u1"), ev);
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 1; }));
    // A missing document still gets a first snapshot, so a listener can tell "not there" from "not
    // answered yet".
    EXPECT_FALSE(ev.snaps[0].exists());
    put("users/u1", Map{{"orgId", "org-demo"}});
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 2; }));
    EXPECT_EQ(ev.snaps[1].get("orgId"), cloud::Value("org-demo"));
}

TEST_F(StoreTest, RemovedListenersGetNoMoreCallbacks) {
    DocEvents docEv;
    QueryEvents queryEv;
    auto docReg = listen(db->doc("orders/o1"), docEv);
    auto queryReg = listen(db->collection("orders"), queryEv);
    // Removed before the queued first snapshot arrives: nothing at all is delivered.
    docReg.remove();
    EXPECT_FALSE(docReg.active());
    // Waiting for the query listener also runs the loop on which the removed document listener's
    // first snapshot would have arrived.
    ASSERT_TRUE(spinUntil([&] { return queryEv.snaps.size() == 1; }));
    {
        // The inner scope does the work: destroying moved at its end stops the listener, although
        // queryReg itself lives on. The write that follows must therefore leave the query's count
        // at 1.
        cloud::ListenerRegistration moved = std::move(queryReg);  // the registration travels; one removal
    }
    put("orders/o1", Map{{"status", "new"}});
    spinFor(200ms);
    EXPECT_TRUE(docEv.snaps.empty());
    EXPECT_EQ(queryEv.snaps.size(), 1u);
}

TEST_F(StoreTest, QueryListenerReportsAddedModifiedAndRemoved) {
    put("orders/o1", Map{{"branchId", "b1"}, {"status", "pending"}});
    put("orders/o2", Map{{"branchId", "b2"}, {"status", "pending"}});
    QueryEvents ev;
    auto reg = listen(db->collection("orders").where("branchId", Op::Eq, "b1"), ev);
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 1; }));
    // The first snapshot reports what already matched as Added. o2 belongs to another branch and
    // is left out.
    EXPECT_EQ(changes(ev.snaps[0]), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Added, "o1"}}));

    put("orders/o3", Map{{"branchId", "b1"}, {"status", "new"}});
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 2; }));
    // The snapshot's documents are the full result, o1 and o3, while its changes name only what is
    // new since the previous snapshot, o3.
    EXPECT_EQ(ev.lastIds(), (std::vector<std::string>{"o1", "o3"}));
    EXPECT_EQ(changes(ev.snaps[1]), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Added, "o3"}}));

    testsupport::await(db->doc("orders/o1").update(Map{{"printed", true}}));
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 3; }));
    EXPECT_EQ(changes(ev.snaps[2]), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Modified, "o1"}}));
    EXPECT_EQ(ev.snaps[2].docs()[0].get("printed"), cloud::Value(true));

    // Outside the result: another branch's order changes, another collection changes.
    testsupport::await(db->doc("orders/o2").update(Map{{"status", "finished"}}));
    put("registers/caja-1", Map{{"branchId", "b1"}});
    spinFor(150ms);
    EXPECT_EQ(ev.snaps.size(), 3u);

    // Leaving the result by an update, and by a delete.
    testsupport::await(db->doc("orders/o3").update(Map{{"branchId", "b2"}}));
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 4; }));
    // The document still exists but no longer matches the filter, and for the listener that counts
    // as Removed.
    EXPECT_EQ(changes(ev.snaps[3]), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Removed, "o3"}}));
    testsupport::await(db->doc("orders/o1").remove());
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 5; }));
    // Losing the last match still delivers a snapshot, with an empty result.
    EXPECT_TRUE(ev.snaps[4].empty());
    EXPECT_TRUE(ev.errors.empty());
}

TEST_F(StoreTest, SeveralWritesBeforeTheLoopRunsCoalesceIntoTheLatestResult) {
    QueryEvents ev;
    auto reg = listen(db->collection("orders"), ev);
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 1; }));
    // Straight to the store, without letting the loop run in between.
    for (int i = 0; i < 5; ++i)
        store->commit({{cloud::DocumentWrite::Kind::Set, "orders/o" + std::to_string(i), Map{{"i", i}}}});
    ASSERT_TRUE(spinUntil([&] { return ev.lastIds().size() == 5; }));
    // Runs the loop a little longer, so that surplus snapshots would be counted below.
    spinFor(100ms);
    // The initial empty snapshot is one of these, which leaves at most two deliveries for the five
    // commits.
    EXPECT_LE(ev.snaps.size(), 3u);
    std::size_t added = 0;
    // Adds up the changes of all snapshots; the initial one has none. Five documents each need one
    // Added, so a total of 5 leaves no room for a repeat or a Modified.
    for (const auto& s : ev.snaps) added += s.docChanges().size();
    EXPECT_EQ(added, 5u) << "every document is reported Added exactly once";
}

TEST_F(StoreTest, CollectionGroupListenerSeesEveryBranchesPrinters) {
    QueryEvents ev;
    auto reg = listen(db->collectionGroup("printers").where("isActive", Op::Eq, true), ev);
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 1; }));
    put("branches/b1/printers/p1", Map{{"isActive", true}});
    // Waits for the ids and not for a number of snapshots, so the test does not depend on how
    // deliveries are grouped. The two printers lie under different branches and are found by the
    // name of their collection alone.
    ASSERT_TRUE(spinUntil([&] { return ev.lastIds() == std::vector<std::string>{"p1"}; }));
    put("branches/b2/printers/p2", Map{{"isActive", true}});
    ASSERT_TRUE(spinUntil([&] { return ev.lastIds() == std::vector<std::string>{"p1", "p2"}; }));
}

TEST_F(StoreTest, InvalidQueryReachesTheErrorCallbackOnly) {
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "orders";
    // The In operator needs a list of values, so the plain number 5 makes the query invalid.
    // Registering does not throw; the error comes through the callback once the loop runs.
    querySpec.filters.push_back({"n", Op::In, cloud::Value(5)});
    QueryEvents ev;
    auto reg = listen(cloud::Query(db.get(), querySpec), ev);
    ASSERT_TRUE(spinUntil([&] { return ev.errors.size() == 1; }));
    EXPECT_EQ(ev.errors[0], "invalid-argument");
    // A write to the listened collection, which would wake the listener if it were still alive.
    put("orders/o1", Map{{"n", 5}});
    spinFor(150ms);
    EXPECT_TRUE(ev.snaps.empty());
    EXPECT_EQ(ev.errors.size(), 1u) << "a listener that failed stays silent";
}

TEST_F(StoreTest, UnreadableDocumentFailsTheListenerWithDataLoss) {
    put("orders/o1", Map{{"n", 1}});
    QueryEvents ev;
    auto reg = listen(db->collection("orders"), ev);
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 1; }));
    // Another program damages the row behind the store's back.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &raw), SQLITE_OK);
    // The store has the same file open, so this connection waits up to two seconds for a lock
    // instead of failing at once.
    sqlite3_busy_timeout(raw, 2000);
    // The first statement leaves the document as cut-off JSON. The other two enter the change in
    // the store's own records: the sequence number goes up by one and the orders collection takes
    // the new number, as if a commit had been made.
    ASSERT_EQ(
        sqlite3_exec(raw,
                     "UPDATE documents SET data = '{\"n\":' WHERE path = 'orders/o1';"
                     "UPDATE meta SET value = value + 1 WHERE key = 'seq';"
                     "UPDATE changes SET seq = (SELECT value FROM meta WHERE key = 'seq') WHERE collection = 'orders';",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    ASSERT_TRUE(spinUntil([&] { return ev.errors.size() == 1; }));
    EXPECT_EQ(ev.errors[0], "data-loss");
    // A direct read must fail with the same code as the listener.
    expectCloudError("data-loss", [&] { store->get("orders/o1"); });
}

TEST_F(StoreTest, ListenerSeesCommitsOfAnotherConnectionOnTheSameFile) {
    // A second store on the same file with a client of its own; the listeners below stay on the
    // fixture's client.
    auto other = localcloud::openDocumentStore(file());
    cloud::Firestore otherDb(other);
    QueryEvents ev;
    DocEvents docEv;
    auto reg = listen(db->collection("orders").where("branchId", Op::Eq, "b1"), ev);
    auto docReg = listen(db->doc("orders/o1"), docEv);
    // Both first snapshots must be in before the write, or its effect could be merged into them
    // and the count of 2 below would not be reached.
    ASSERT_TRUE(spinUntil([&] { return ev.snaps.size() == 1 && docEv.snaps.size() == 1; }));
    testsupport::await(otherDb.doc("orders/o1").set(Map{{"branchId", "b1"}}));
    ASSERT_TRUE(spinUntil([&] { return ev.lastIds() == std::vector<std::string>{"o1"}; }));
    ASSERT_TRUE(spinUntil([&] { return docEv.snaps.size() == 2; }));
    EXPECT_TRUE(docEv.snaps[1].exists());
}

TEST_F(StoreTest, CallbacksRunOnTheRegisteringThread) {
    put("orders/o1", Map{{"n", 1}});
    // The callback runs on the worker while the test thread reads these values, hence the atomics.
    // onWorker starts true and can only turn false, so one delivery on a wrong thread is
    // remembered.
    std::atomic<int> calls{0};
    std::atomic<bool> onWorker{true};
    QThread worker;
    worker.start();
    cloud::ListenerRegistration reg;
    QObject context;
    // Calls invoked on this object now run on the worker's event loop, which makes the worker the
    // registering thread.
    context.moveToThread(&worker);
    // The blocking call returns only when the registration is done, so reg is set before the test
    // goes on and the captured references stay valid. Made from the worker itself it would
    // deadlock.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            reg = db->doc("orders/o1").onSnapshot([&](const cloud::DocumentSnapshot&) {
                if (QThread::currentThread() != &worker) onWorker = false;
                ++calls;
            });
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(spinUntil([&] { return calls.load() == 1; }));
    put("orders/o1", Map{{"n", 2}});
    ASSERT_TRUE(spinUntil([&] { return calls.load() == 2; }));
    EXPECT_TRUE(onWorker.load());
    // The listener is removed on the thread that runs its callbacks, so none can be in progress at
    // that moment, and while the worker's loop still runs to carry out the call.
    QMetaObject::invokeMethod(
        &context, [&] { reg.remove(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    // A QThread must have finished before it is destroyed, so the test waits for the loop to end.
    worker.wait();
}

}  // namespace
