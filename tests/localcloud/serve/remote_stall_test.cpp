// The network backends off the UI thread: while the served cloud's answers are late, the caller's event
// loop keeps turning, the awaiting code resumes on its own thread, and listeners deliver there.
#include "localcloud/client/cloud_link.h"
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
    ServedCloud cloud;
    testsupport::StallProxy proxy{QUrl(cloud.server->origin())};
    std::unique_ptr<localcloud::RemoteCloud> t = cloud.terminal("t1", {proxy.origin()});
    Stalled() { ServedCloud::signIn(*t, cloud.cashier); }
};

}  // namespace

TEST(RemoteStall, ALateAnswerLeavesTheLoopTurningAndResumesOnTheCallersThread) {
    Stalled s;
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

TEST(RemoteStall, ListenersDeliverOnTheRegisteringThreadEvenWhenLate) {
    Stalled s;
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

TEST(RemoteStall, ACommitWhoseAnswerWasLostIsSentAgainWithoutFreezing) {
    Stalled s;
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
