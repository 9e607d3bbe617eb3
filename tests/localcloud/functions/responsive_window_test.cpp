// While another terminal process holds the shared store's write lock, the window keeps painting: the print
// claim, a local function and a plain write all wait for the lock away from the UI thread, and each
// finishes once the lock is free.
#include "features/orders/data/firebase_order_repo.h"
#include "support/test_cloud.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// A window that asks for a frame every 16 ms and notes when each frame is painted.
class FrameCounter : public QWidget {
public:
    FrameCounter() {
        clock_.start();
        connect(&ticker_, &QTimer::timeout, this, [this] { update(); });
        ticker_.start(16);
    }
    std::vector<qint64> frames;  // ms since construction
    qint64 now() const { return clock_.elapsed(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), (frames.size() % 2) ? Qt::darkGreen : Qt::darkBlue);
        frames.push_back(clock_.elapsed());
    }

private:
    QElapsedTimer clock_;
    QTimer ticker_;
};

// The longest wait between two frames painted within [from, to] (from the last frame before `from`).
qint64 longestGap(const std::vector<qint64>& frames, qint64 from, qint64 to) {
    qint64 longest = 0, previous = from;
    for (const qint64 f : frames) {
        if (f < from) {
            previous = f;
            continue;
        }
        if (f > to) break;
        longest = std::max(longest, f - previous);
        previous = f;
    }
    return std::max(longest, to - previous);
}

}  // namespace

TEST(ResponsiveWindow, KeepsPaintingWhileAnotherTerminalHoldsTheStoreForThreeSeconds) {
    testcloud::LocalCloud cloud;
    cloud.seed();
    const std::string token = cloud.tokenOf(cloud.cashier);
    const auto created = cloud.post("createSaleHttp", testcloud::pendingSale("1700000000801", 25.0, false), token);
    ASSERT_EQ(created.status, 200) << created.json.dump();
    const std::string orderId = created.json["sale_id"];

    FrameCounter window;
    window.resize(320, 200);
    window.show();
    ASSERT_TRUE(testsupport::spinUntil([&] { return window.frames.size() >= 3; }, 5s)) << "the window never painted";

    QProcess peer;
    peer.start(LOCK_PEER_PATH, {cloud.storeFile(), "3000"});
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return peer.canReadLine() || peer.state() == QProcess::NotRunning; }, 10s));
    ASSERT_EQ(peer.readLine().trimmed(), "locked") << peer.readAllStandardError().toStdString();
    const qint64 lockedAt = window.now();

    // The print claim, as the automatic printing runs it (with patience for a 3 s hold).
    FirebaseOrderRepo repo(*cloud.db);
    repo.claimOptions.attemptWait = 400ms;
    std::optional<bool> won;
    std::string claimError;
    auto claim = [](FirebaseOrderRepo& r, std::string id, std::optional<bool>& out,
                    std::string& error) -> QCoro::Task<void> {
        try {
            out = co_await r.claimOrderForPrinting(id);
        } catch (const std::exception& e) {
            error = e.what();
            out = false;
        }
    }(repo, orderId, won, claimError);

    // A plain write of the terminal (a branch flag).
    bool written = false;
    std::string writeError;
    auto write = [](cloud::Firestore& db, bool& done, std::string& error) -> QCoro::Task<void> {
        try {
            cloud::Map fields;
            fields.set("isOpen", false);
            co_await db.doc("branches/suc-centro").update(std::move(fields));
        } catch (const std::exception& e) {
            error = e.what();
        }
        done = true;
    }(*cloud.db, written, writeError);

    // A local function: a sale recorded by the functions server.
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(cloud.server->functionsBaseUrl() + "/createSaleHttp"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
    QNetworkReply* sale =
        nam.post(request, QByteArray::fromStdString(testcloud::pendingSale("1700000000802", 30.0, false).dump()));

    ASSERT_TRUE(testsupport::spinUntil([&] { return won.has_value() && written && sale->isFinished(); }, 30s));
    const qint64 doneAt = window.now();
    ASSERT_TRUE(testsupport::spinUntil([&] { return peer.state() == QProcess::NotRunning; }, 10s));
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();

    // The work waited for the peer...
    EXPECT_GE(doneAt - lockedAt, 2500) << "the operations did not wait for the lock";
    // ...and the window kept painting meanwhile.
    const qint64 held = std::min<qint64>(doneAt, lockedAt + 3000);
    const auto framesWhileHeld =
        std::count_if(window.frames.begin(), window.frames.end(), [&](qint64 f) { return f >= lockedAt && f <= held; });
    EXPECT_GE(framesWhileHeld, 30) << "frames painted while the peer held the store";
    EXPECT_LE(longestGap(window.frames, lockedAt, doneAt), 500) << "the window froze";

    // Everything finished once the lock was free.
    EXPECT_TRUE(won.value_or(false)) << "the claim was lost: " << claimError;
    EXPECT_EQ(writeError, "");
    EXPECT_EQ(sale->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << sale->readAll().toStdString();
    EXPECT_EQ(cloud.store->get("orders/" + orderId)->get("printed"), cloud::Value(true));
    EXPECT_EQ(cloud.store->get("branches/suc-centro")->get("isOpen"), cloud::Value(false));
    EXPECT_EQ(cloud.store->get("sync/peer")->get("held"), cloud::Value(true));
    sale->deleteLater();
}
