// Two real processes on one store file: live listeners see the other's commits, contended transactions
// commit exactly once each.
#include "support/store_fixture.h"

#include <QProcess>

using cloud::Map;
using cloud::Value;
using testsupport::await;
using testsupport::spinUntil;

namespace {

using namespace std::chrono_literals;

// Each test starts peers, releases them with go() and then calls waitForPeers(), in that order. A
// peer that is never released polls 2000 times with 5 ms pauses and then exits with code 3, which
// waitForPeers() reports as a failure.
class TwoProcesses : public StoreTest {
protected:
    // The store file goes in front of args, so {"set", "orders/o9", "n", "5"} reaches the peer
    // with argc 6, as its set command demands. The returned pointer belongs to peers and dies when
    // that vector is cleared.
    QProcess* startPeer(const QStringList& args) {
        auto* p = new QProcess();
        p->setProgram(QStringLiteral(CORVANE_STORE_PEER));
        p->setArguments(QStringList{file()} + args);
        p->start();
        EXPECT_TRUE(p->waitForStarted(5000));
        peers.emplace_back(p);
        return p;
    }
    // Lets every peer begin (they wait for this document).
    void go() { put("sync/go", Map{{"go", true}}); }
    // Returns false only on a timeout. The exit checks below run in that case too, so the peers'
    // error output still gets into the test log.
    bool waitForPeers(std::chrono::milliseconds timeout = 60s) {
        const bool done = spinUntil(
            [&] {
                for (const auto& p : peers)
                    if (p->state() != QProcess::NotRunning) return false;
                return true;
            },
            timeout);
        for (const auto& p : peers) {
            // The exit code means something only after a normal exit, so both are checked. The
            // peer returns 1 for an exception, 2 for bad arguments and 3 when no go signal came.
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
        return done;
    }
    void TearDown() override {
        for (const auto& p : peers)
            if (p->state() != QProcess::NotRunning) {
                // A failed ASSERT can leave a test while peers still run, so they are killed here
                // and not left working on the store file.
                p->kill();
                p->waitForFinished(2000);
            }
    }

    std::vector<std::unique_ptr<QProcess>> peers;
};

TEST_F(TwoProcesses, ListenersSeeThePeersCommits) {
    std::vector<cloud::QuerySnapshot> querySnaps;
    std::vector<cloud::DocumentSnapshot> docSnaps;
    auto queryReg =
        db->collection("orders").onSnapshot([&](const cloud::QuerySnapshot& s) { querySnaps.push_back(s); });
    auto docReg = db->doc("orders/o9").onSnapshot([&](const cloud::DocumentSnapshot& s) { docSnaps.push_back(s); });
    // Both first snapshots must be in before the peer writes. Otherwise its commit could already
    // be part of the first one, and docSnaps would never reach two.
    ASSERT_TRUE(spinUntil([&] { return querySnaps.size() == 1 && docSnaps.size() == 1; }));
    EXPECT_FALSE(docSnaps[0].exists());

    startPeer({"set", "orders/o9", "n", "5"});
    go();
    ASSERT_TRUE(waitForPeers());
    ASSERT_TRUE(spinUntil([&] { return docSnaps.size() == 2; }));
    EXPECT_EQ(docSnaps[1].get("n"), Value(5));
    // The two listeners are waited for separately, because one may be told of the commit before
    // the other.
    ASSERT_TRUE(spinUntil([&] { return !querySnaps.back().empty(); }));
    ASSERT_EQ(querySnaps.back().docChanges().size(), 1u);
    EXPECT_EQ(querySnaps.back().docChanges()[0].type, cloud::ChangeType::Added);
    EXPECT_EQ(querySnaps.back().docChanges()[0].doc.id(), "o9");
}

TEST_F(TwoProcesses, IncrementsInTransactionsFromBothProcessesAllCount) {
    constexpr int kEach = 60;
    put("counters/c", Map{{"n", 0}});
    startPeer({"increment", "counters/c", QString::number(kEach)});
    go();
    cloud::TransactionOptions options;
    options.maxAttempts = 50;
    options.attemptWait = 20ms;
    const auto ref = db->doc("counters/c");
    for (int i = 0; i < kEach; ++i) {
        await(db->runTransaction(
            [&](cloud::Transaction& tx) {
                // The read is inside the transaction, so each increment builds on the latest
                // commit of either process. With 60 from each side the total must be 120; a lost
                // update would leave it lower.
                const auto n = tx.get(ref).get("n").asInt();
                tx.update(ref, Map{{"n", n + 1}});
                return Value();
            },
            options));
    }
    ASSERT_TRUE(waitForPeers());
    EXPECT_EQ(read("counters/c")->get("n"), Value(2 * kEach));
}

TEST_F(TwoProcesses, OfSeveralTerminalsClaimingOneOrderExactlyOneWins) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string order = "orders/o" + std::to_string(round);
        put(order, Map{{"status", "new"}});
        // From the second round on, the document is left over from the round before, and new peers
        // would start without waiting for each other.
        testsupport::await(db->doc("sync/go").remove());
        // Drops the finished peers of the last round, so that only this round's three are waited
        // for and counted.
        peers.clear();
        for (int i = 0; i < 3; ++i) startPeer({"claim", QString::fromStdString(order)});
        go();
        const auto ref = db->doc(order);
        // This process is the fourth contender and applies the same rule as the peer's claim
        // command.
        const bool mine = await(db->runTransaction([&](cloud::Transaction& tx) {
                              const auto snap = tx.get(ref);
                              if (!snap.exists() || snap.get("printed") == Value(true)) return Value(false);
                              tx.update(ref, Map{{"printed", true}});
                              return Value(true);
                          })).asBool();
        ASSERT_TRUE(waitForPeers());
        int winners = mine ? 1 : 0;
        for (const auto& p : peers) {
            const auto out = p->readAllStandardOutput().trimmed();
            EXPECT_TRUE(out == "won" || out == "lost") << out.toStdString();
            if (out == "won") ++winners;
        }
        EXPECT_EQ(winners, 1);
        EXPECT_EQ(read(order)->get("printed"), Value(true));
    }
}

}  // namespace
