// Transactions: read-then-write rules, rollback, and what happens while another writer holds the store.
#include "support/store_fixture.h"

#include <future>
#include <thread>

using cloud::Map;
using cloud::Transaction;
using cloud::TransactionOptions;
using cloud::Value;
using testsupport::await;

namespace {

using namespace std::chrono_literals;

// The print claim as the orders repository runs it.
bool claim(cloud::Firestore& db, const std::string& path, TransactionOptions options = {}) {
    const auto ref = db.doc(path);
    return await(db.runTransaction(
                     [&](Transaction& tx) {
                         // Check and write share one transaction. With separate calls, two
                         // terminals could both find the order unprinted and both print it.
                         const auto snap = tx.get(ref);
                         // Only the boolean true counts as printed. A missing field, null or a
                         // text such as "no" leaves the order open to a claim.
                         if (!snap.exists() || snap.get("printed") == Value(true)) return Value(false);
                         tx.update(ref, Map{{"printed", true}});
                         return Value(true);
                     },
                     options))
        .asBool();
}

// Holds the store's write lock from another connection (as another process would) for `hold`, inside a
// transaction that finally sets counters/c.n to 10.
class LockHolder {
public:
    // Returns only once the other connection is inside its transaction, so the lock is surely held
    // when the test goes on.
    LockHolder(const QString& file, std::chrono::milliseconds hold) {
        std::promise<void> locked;
        auto lockedFuture = locked.get_future();
        // Started in the body and not in the initializer list, because the mutex, the condition
        // variable and the flag are declared after thread_ and would not exist yet.
        thread_ = std::thread([this, file, hold, locked = std::move(locked)]() mutable {
            auto other = localcloud::openDocumentStore(file);
            other->runTransaction(
                [&](cloud::TransactionReader&) {
                    locked.set_value();
                    std::unique_lock lock(mutex_);
                    // Ends on release() or when hold has passed, and the write of 10 follows
                    // either way. The predicate also covers a release() that comes before the wait
                    // begins.
                    cv_.wait_for(lock, hold, [&] { return release_; });
                    return std::vector<cloud::DocumentWrite>{
                        {cloud::DocumentWrite::Kind::Set, "counters/c", Map{{"n", 10}}}};
                },
                {});
        });
        lockedFuture.wait();
    }
    // Releasing first matters, as join() would otherwise sit out the rest of hold, up to 60 s in
    // some tests. The join keeps the members alive until the thread is done with them.
    ~LockHolder() {
        release();
        thread_.join();
    }
    void release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        cv_.notify_all();
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    // Read and written only under mutex_.
    bool release_ = false;
};

TEST_F(StoreTest, ClaimSetsPrintedOnceAndNeverOnAMissingOrder) {
    // "printed" starts as the text "no", which is not true, so the first claim must still succeed.
    put("orders/o1", Map{{"status", "new"}, {"printed", "no"}});
    EXPECT_TRUE(claim(*db, "orders/o1"));
    EXPECT_EQ(read("orders/o1")->get("printed"), Value(true));
    EXPECT_FALSE(claim(*db, "orders/o1"));
    EXPECT_FALSE(claim(*db, "orders/missing"));
    EXPECT_FALSE(read("orders/missing"));
}

TEST_F(StoreTest, TransactionWritesAllOrNothing) {
    put("a/1", Map{{"n", 1}});
    // A failing write (update of a missing document) takes the others with it.
    expectCloudError("not-found", [&] {
        await(db->runTransaction([&](Transaction& tx) {
            // The two good writes come before the failing one, so they would be visible afterwards
            // if writes were applied one by one.
            tx.set(db->doc("a/2"), Map{{"n", 2}});
            tx.update(db->doc("a/1"), Map{{"n", 5}});
            tx.update(db->doc("a/missing"), Map{{"n", 3}});
            return Value();
        }));
    });
    EXPECT_FALSE(read("a/2"));
    EXPECT_EQ(read("a/1")->get("n"), Value(1));
    // A failure of the function itself reaches the caller unchanged and nothing is written.
    EXPECT_THROW(await(db->runTransaction([&](Transaction& tx) -> Value {
                     tx.get(db->doc("a/1"));
                     tx.set(db->doc("a/1"), Map{{"n", 9}});
                     throw std::logic_error("changed my mind");
                 })),
                 std::logic_error);
    EXPECT_EQ(read("a/1")->get("n"), Value(1));
    // Several writes commit together, and the result comes back.
    const auto result = await(db->runTransaction([&](Transaction& tx) {
        const auto n = tx.get(db->doc("a/1")).get("n").asInt();
        tx.set(db->doc("a/1"), Map{{"n", n + 1}}, {true});
        tx.set(db->doc("a/3"), Map{{"copy", n}});
        // Removing a missing document is not a failure, unlike updating one, so the transaction
        // still commits.
        tx.remove(db->doc("a/missing"));
        return Value(n + 1);
    }));
    EXPECT_EQ(result, Value(2));
    EXPECT_EQ(read("a/1")->get("n"), Value(2));
    EXPECT_EQ(read("a/3")->get("copy"), Value(1));
}

TEST_F(StoreTest, AReadAfterAWriteIsRefused) {
    put("a/1", Map{{"n", 1}});
    expectCloudError("invalid-argument", [&] {
        await(db->runTransaction([&](Transaction& tx) {
            tx.set(db->doc("a/2"), Map{{"n", 2}});
            // All reads have to come before the first write. The refusal also discards the set
            // above, as the last check shows.
            tx.get(db->doc("a/1"));
            return Value();
        }));
    });
    EXPECT_FALSE(read("a/2"));
}

TEST_F(StoreTest, WritesOutsideARunningTransactionAreRefused) {
    expectCloudError("failed-precondition", [&] {
        await(db->runTransaction([&](Transaction&) {
            // This write goes through db and not through tx, so it would not be part of the
            // transaction. It is refused at once.
            await(db->doc("a/1").set(Map{{"n", 1}}));
            return Value();
        }));
    });
    EXPECT_FALSE(read("a/1"));
}

TEST_F(StoreTest, TransactionWaitsForAnotherWriterAndReadsWhatItWrote) {
    LockHolder holder(file(), 150ms);
    TransactionOptions options;
    options.attemptWait = 40ms;  // 40 + 80 + 160 ms of waiting within the five attempts
    const auto n = await(db->runTransaction(
        [&](Transaction& tx) {
            const auto snap = tx.get(db->doc("counters/c"));
            // The function runs only after the holder has committed its 10, so next is 11. Reading
            // before that commit would find no counter and give 1.
            const auto next = snap.get("n").intOr(0) + 1;
            tx.set(db->doc("counters/c"), Map{{"n", next}});
            return Value(next);
        },
        options));
    EXPECT_EQ(n, Value(11));
    EXPECT_EQ(read("counters/c")->get("n"), Value(11));
}

TEST_F(StoreTest, TransactionFailsAbortedWhenTheAttemptsAreUsedUp) {
    // Written before the lock is taken, because a plain write cannot get through while the holder
    // has the store.
    put("orders/o1", Map{{"status", "new"}});
    LockHolder holder(file(), 60s);
    TransactionOptions options;
    // Two attempts with short waits are over long before the 60 s hold ends, so the lock is never
    // obtained.
    options.maxAttempts = 2;
    options.attemptWait = 20ms;
    int runs = 0;
    expectCloudError("aborted", [&] {
        await(db->runTransaction(
            [&](Transaction& tx) {
                ++runs;
                tx.update(db->doc("orders/o1"), Map{{"printed", true}});
                return Value();
            },
            options));
    });
    EXPECT_EQ(runs, 0) << "the function never ran without the lock";
    holder.release();
}

TEST_F(StoreTest, TransactionFailsDeadlineExceededPastItsTimeOut) {
    LockHolder holder(file(), 60s);
    TransactionOptions options;
    // So many attempts that the 120 ms timeout has to end the transaction first; with few of them
    // the code could be "aborted".
    options.maxAttempts = 1000;
    options.attemptWait = 10ms;
    options.timeout = 120ms;
    try {
        // The order does not exist, which makes no difference here: the claim fails while waiting
        // for the lock, before it reads anything.
        claim(*db, "orders/o1", options);
        FAIL() << "expected deadline-exceeded";
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "deadline-exceeded");
    }
    holder.release();
}

TEST_F(StoreTest, PlainWritesFailUnavailableWhileAnotherWriterHoldsTheStore) {
    // The busy timeout is given when a store is opened, so the fixture's store is closed and
    // opened again with a short one.
    store.reset();
    db.reset();
    localcloud::StoreOptions options;
    options.busyTimeout = 50ms;
    store = localcloud::openDocumentStore(file(), options);
    db = std::make_unique<cloud::Firestore>(store);
    put("a/1", Map{{"n", 1}});
    {
        // The holder lives only in this block. Leaving it waits for the thread, so the lock is
        // free when the last write is made.
        LockHolder holder(file(), 60s);
        expectCloudError("unavailable", [&] { put("a/1", Map{{"n", 2}}); });
        EXPECT_EQ(read("a/1")->get("n"), Value(1)) << "readers are not blocked";
    }
    put("a/1", Map{{"n", 3}});
    EXPECT_EQ(read("a/1")->get("n"), Value(3));
}

TEST_F(StoreTest, TransactionCommitsReachListeners) {
    put("orders/o1", Map{{"status", "new"}});
    std::vector<Value> seen;
    auto reg =
        db->doc("orders/o1").onSnapshot([&](const cloud::DocumentSnapshot& s) { seen.push_back(s.get("printed")); });
    // The first snapshot has to arrive before the claim, or the two states could reach the
    // listener as one and seen would stay at one entry.
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(claim(*db, "orders/o1"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], Value(true));
}

}  // namespace
