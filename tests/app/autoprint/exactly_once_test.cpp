// Three terminal processes print automatically on one store file while this process writes 300 orders
// through the sale function: every order's kitchen ticket prints exactly once over the three, and every
// settled order's receipt exactly once.
#include "support/test_cloud.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::chrono_literals;
using testcloud::Json;

TEST(AutoPrintingAcrossTerminals, EveryOrderPrintsExactlyOnce) {
    testcloud::LocalCloud cloud;
    cloud.seed();
    const std::string token = cloud.tokenOf(cloud.cashier);
    auto post = [&](const std::string& fn, const Json& body) {
        const auto r = cloud.post(fn, body, token);
        ASSERT_EQ(r.status, 200) << r.json.dump();
    };
    post("updateRegisterOnCall",
         testcloud::registerOp("open", "caja-1",
                               {{"baseCashMXN", 0.0}, {"baseCashUSD", 0}, {"exchangeRateUsed", 17.5}}));

    QTemporaryDir dataDirs;
    std::vector<std::unique_ptr<QProcess>> peers;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(AUTOPRINT_PEER_PATH, {cloud.storeFile(), "suc-centro", dataDirs.filePath(QString::number(i))});
        ASSERT_TRUE(p->waitForStarted());
        // The terminal's console lines come first; "ready" says that it watches the orders.
        bool ready = false;
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                while (p->canReadLine()) ready |= p->readLine().trimmed() == "ready";
                return ready || p->state() != QProcess::Running;
            },
            20s));
        ASSERT_TRUE(ready) << p->readAllStandardError().toStdString();
        peers.push_back(std::move(p));
    }

    // Even orders are paid in cash (settled: receipt and kitchen), odd ones stay pending (kitchen only).
    const int orders = 300;
    for (int i = 0; i < orders; ++i) {
        const std::string id = std::to_string(1700000100000LL + i);
        Json body = i % 2 == 0 ? testcloud::countedCashSale(id, 178.0, 200.0, testcloud::breakdown({{"bill200", 1}}))
                               : testcloud::pendingSale(id, 30.0, false);
        body["sale"]["tableOrCustomerName"] = "Mesa " + std::to_string(i);
        post("createSaleHttp", body);
    }

    std::map<std::string, int> kitchen, receipts;
    int total = 0;
    auto drain = [&] {
        for (auto& p : peers) {
            while (p->canReadLine()) {
                const QList<QByteArray> parts = p->readLine().trimmed().split(' ');
                if (parts.size() != 4 || parts[0] != "doc") continue;
                const std::string table = (parts[2] + " " + parts[3]).toStdString();
                ++(parts[1] == "Cocina" ? kitchen : receipts)[table];
                ++total;
            }
        }
    };
    const int expected = orders + orders / 2;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            drain();
            return total >= expected;
        },
        180s));
    testsupport::spinFor(1s);  // anything printed twice would show up now
    for (auto& p : peers) p->write("quit\n");
    for (auto& p : peers) {
        EXPECT_TRUE(testsupport::spinUntil([&] { return p->state() == QProcess::NotRunning; }, 20s));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    drain();

    EXPECT_EQ(kitchen.size(), std::size_t(orders));
    EXPECT_EQ(receipts.size(), std::size_t(orders / 2));
    for (int i = 0; i < orders; ++i) {
        const std::string table = "Mesa " + std::to_string(i);
        EXPECT_EQ(kitchen[table], 1) << table;
        EXPECT_EQ(receipts.count(table) ? receipts[table] : 0, i % 2 == 0 ? 1 : 0) << table;
    }
    for (const auto& d : cloud.docs("orders")) EXPECT_EQ(d.get("printed"), cloud::Value(true)) << d.path();
}

}  // namespace
