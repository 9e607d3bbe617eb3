// The network backends off the UI thread: while the served cloud's answers are late, the caller's event
// loop keeps turning, the awaiting code resumes on its own thread, and listeners deliver there; a call
// made on the UI thread itself is caught. On each store.
#include "localcloud/client/cloud_link.h"
#include "localcloud/serve/server_thread.h"
#include "platform/log.h"
#include "remote_fixture.h"
#include "support/stall_proxy.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace remotetest;
using namespace std::chrono_literals;

namespace {

// A loop blocked by a call would pause for the whole stall (a second or more); this bound leaves room for a
// busy machine (the terminal window's own test holds the 100 ms line).
constexpr qint64 kMaxGapMs = 400;

// The longest pause between ticks of a 10 ms timer on this thread.
struct LoopGaps {
    QTimer ticker;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    LoopGaps() {
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        ticker.start();
    }
};

// Renames org-demo; `out` gets the failure's code, empty on success.
// A write the cashier may make: her branch's printer settings.
QCoro::Task<void> renamePrinter(cloud::Firestore& db, std::optional<std::string>* out) {
    std::string code;
    cloud::Map fields;
    fields.set("name", std::string("Nueva"));
    try {
        co_await db.doc("branches/suc-centro/printers/stall-1").set(std::move(fields));
    } catch (const cloud::Exception& e) {
        code = e.code();
    }
    *out = code;
}

struct Stalled {
    explicit Stalled(const std::string& storeAddress) : cloud(localcloud::ServeOptions{}, storeAddress) {
        ServedCloud::signIn(*t, cloud.cashier);
    }
    ServedCloud cloud;
    testsupport::StallProxy proxy{QUrl(cloud.server->origin())};
    std::unique_ptr<localcloud::RemoteCloud> t = cloud.terminal("t1", {proxy.origin()});
};

class RemoteStall : public OnEachStore {};

}  // namespace

TEST_P(RemoteStall, ALateAnswerLeavesTheLoopTurningAndResumesOnTheCallersThread) {
    Stalled s(storeAddress());
    const int uiCalls = localcloud::CloudLink::uiThreadCalls();
    s.proxy.setDelay(2s);
    LoopGaps gaps;
    QThread* resumedOn = nullptr;
    std::string name;
    auto read = [](cloud::Firestore& db, QThread** thread, std::string* out) -> QCoro::Task<void> {
        const cloud::DocumentSnapshot snap = co_await db.doc("products/p-1").get();
        *thread = QThread::currentThread();
        *out = snap.get("name").stringOr("");
    }(s.t->firestore(), &resumedOn, &name);
    QElapsedTimer took;
    took.start();
    testsupport::await(std::move(read));
    EXPECT_GE(took.elapsed(), 1900);     // the answer was late ...
    EXPECT_LE(gaps.longest, kMaxGapMs);  // ... and the loop kept turning meanwhile
    EXPECT_EQ(name, "Hamburguesa");
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_EQ(localcloud::CloudLink::uiThreadCalls(), uiCalls);
}

TEST_P(RemoteStall, ListenersDeliverOnTheRegisteringThreadEvenWhenLate) {
    Stalled s(storeAddress());
    s.proxy.setDelay(1s);
    LoopGaps gaps;
    QThread* deliveredOn = nullptr;
    int snapshots = 0;
    auto reg = s.t->firestore()
                   .doc("products/p-2")
                   .onSnapshot(
                       [&](const cloud::DocumentSnapshot& snap) {
                           deliveredOn = QThread::currentThread();
                           if (snap.exists()) ++snapshots;
                       },
                       [](const cloud::Exception& e) { ADD_FAILURE() << e.what(); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return snapshots >= 1; }, 20s));
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_LE(gaps.longest, kMaxGapMs);
}

TEST_P(RemoteStall, ACommitWhoseAnswerWasLostIsSentAgainWithoutFreezing) {
    Stalled s(storeAddress());
    s.proxy.hold(true);
    LoopGaps gaps;
    std::optional<std::string> code;
    auto write = renamePrinter(s.t->firestore(), &code);
    testsupport::spinFor(500ms);
    s.proxy.cutAll();  // the server's answer is lost with its connection
    s.proxy.hold(false);
    ASSERT_TRUE(testsupport::spinUntil([&] { return code.has_value(); }, 40s));
    // A commit carries its id: sent again, the server takes it as the same commit.
    EXPECT_EQ(*code, "");
    const auto printer = s.cloud.store->get("branches/suc-centro/printers/stall-1");
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->get("name").stringOr(""), "Nueva");
    EXPECT_LE(gaps.longest, kMaxGapMs);
    testsupport::await(std::move(write));
}

// A read whose first server has gone silent (hung, not dead) moves to the next one listed after the link's
// short limit for a silent server, not after the whole time-out; later calls start at the server that
// answered.
TEST_P(RemoteStall, AReadLeavesASilentServerForTheNextWithinTheSilentLimit) {
    Stalled s(storeAddress());
    localcloud::ServeOptions options;
    options.storeFile = s.cloud.storeAddress();
    options.scopeCacheMillis = 0;
    localcloud::ServerThread second(options);
    std::unique_ptr<localcloud::RemoteCloud> t = s.cloud.terminal("t2", {s.proxy.origin(), second.origin()});
    ServedCloud::signIn(*t, s.cloud.cashier);
    t->link().setSilentServerLimit(300ms);
    s.proxy.setDelay(60s);

    auto read = [](cloud::Firestore& db) -> QCoro::Task<std::string> {
        const cloud::DocumentSnapshot snap = co_await db.doc("products/p-1").get();
        co_return snap.get("name").stringOr("");
    }(t->firestore());
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(testsupport::await(std::move(read)), "Hamburguesa");
    EXPECT_LT(took.elapsed(), 10000);  // the link's time-out is 30 s
    EXPECT_EQ(t->link().servers().current(), QUrl(second.origin()));
}

// The guard the tests above lean on: every call of the document backend made on the UI thread itself is
// caught where it reaches the network (a debug build stops there; any build logs and counts it).
TEST_P(RemoteStall, ACallOnTheUiThreadIsCaught) {
    Stalled s(storeAddress());
    localcloud::RemoteDocumentBackend& documents = s.t->documents();
    cloud::QuerySpec products;
    products.collectionPath = "products";
    products.filters.push_back({"orgId", cloud::Op::Eq, "org-demo"});
    const cloud::DocumentWrite printer{cloud::DocumentWrite::Kind::Set, "branches/suc-centro/printers/ui-1",
                                       cloud::Map{{"name", "Barra"}}};
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"get", [&] { documents.get("products/p-1"); }},
        {"query", [&] { documents.query(products); }},
        {"commit", [&] { documents.commit({printer}); }},
        {"transaction",
         [&] {
             documents.runTransaction(
                 [&](cloud::TransactionReader& r) -> std::vector<cloud::DocumentWrite> {
                     r.get("branches/suc-centro/printers/ui-1");
                     return {printer};
                 },
                 {});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef QT_NO_DEBUG
        corvane::log::LogCapture capture;
        const int before = localcloud::CloudLink::uiThreadCalls();
        c.call();
        EXPECT_GT(localcloud::CloudLink::uiThreadCalls(), before);
        bool logged = false;
        for (const auto& r : capture.records())
            logged = logged || r.message.find("a remote call ran on the UI thread") != std::string::npos;
        EXPECT_TRUE(logged);
#else
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(c.call(), "UI thread");
#endif
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, RemoteStall, ::testing::ValuesIn(conformance::storeKinds()), storeName);
