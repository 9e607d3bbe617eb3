// Server processes (`corvane-cloud serve`) sharing one store, terminals in processes of their own: every
// new order is claimed for printing exactly once, and a server killed in the middle of a stream of sales
// loses no committed order while its terminals move to the other server and keep their live lists.
#include "localcloud/net/http_client.h"
#include "remote_fixture.h"
#include "support/serve_process.h"

#include <QProcess>

#include <nlohmann/json.hpp>

#include <map>
#include <set>

using namespace remotetest;

namespace {

// One `corvane-cloud serve` process on the store, on a free loopback port.
struct ServeProcess : testsupport::ServeProcess {
    explicit ServeProcess(const ServedCloud& cloud)
        : testsupport::ServeProcess(CORVANE_CLOUD_BIN, cloud.storeAddress()) {}
};

// A terminal process claiming every order of the branch it sees.
class TerminalPeer {
public:
    TerminalPeer(const QString& servers, const Account& who, int expected, const QString& sessionFile) {
        proc_.setProgram(TERMINAL_PEER_BIN);
        proc_.setArguments({servers, QString::fromStdString(who.email), QString::fromStdString(who.password),
                            "suc-centro", QString::number(expected), "120000", sessionFile});
        proc_.start();
        EXPECT_TRUE(proc_.waitForStarted(10000));
    }
    ~TerminalPeer() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    void pump() { out_ += proc_.readAllStandardOutput(); }
    bool ready() {
        pump();
        return out_.contains("ready\n");
    }
    bool finished() {
        pump();
        return proc_.state() == QProcess::NotRunning;
    }
    int exitCode() const { return proc_.exitCode(); }
    // The orders this terminal won.
    std::vector<std::string> claimed() {
        pump();
        std::vector<std::string> ids;
        for (const QByteArray& line : out_.split('\n'))
            if (line.startsWith("claimed ")) ids.push_back(line.mid(8).toStdString());
        return ids;
    }
    QByteArray output() {
        pump();
        return out_;
    }

private:
    QProcess proc_;
    QByteArray out_;
};

nlohmann::json kitchenOrder(const std::string& id) {
    nlohmann::json product = {
        {"id", "prod-refresco"}, {"name", "Refresco 600 ml"}, {"price", 25.0}, {"quantity", 1}, {"product", nullptr}};
    nlohmann::json sale = {{"id", id},
                           {"orgId", "org-demo"},
                           {"branchId", "suc-centro"},
                           {"cajaId", "caja-1"},
                           {"products", nlohmann::json::array({product})},
                           {"total", 25.0},
                           {"totalPaid", 0.0},
                           {"tableOrCustomerName", "Mesa 4"},
                           {"notes", ""},
                           {"paymentStatus", "pending"},
                           {"balance", 25.0},
                           {"printKitchenOnly", false},
                           {"cashBreakdown", nullptr},
                           {"from", "POS"},
                           {"isTakeaway", true},
                           {"changeRemaining", 0.0},
                           {"isDriveThru", false}};
    return {{"sale", sale}};
}

// The third client: signs in and sends kitchen orders, moving to the next server when one stops answering
// (a sale whose answer was lost is sent again: the function records it once).
class SalesClient {
public:
    SalesClient(const QStringList& servers, const Account& who) : servers_(servers) {
        const nlohmann::json body = {{"email", who.email}, {"password", who.password}};
        const auto r = post("/auth/signInWithPassword", QByteArray::fromStdString(body.dump()), "");
        token_ = nlohmann::json::parse(r.body.toStdString())["idToken"].get<std::string>();
    }

    // The order's number once committed.
    int sell(const std::string& saleId) {
        const auto r =
            post("/functions/createSaleHttp", QByteArray::fromStdString(kitchenOrder(saleId).dump()), token_);
        const auto j = nlohmann::json::parse(r.body.toStdString(), nullptr, false);
        if (r.status != 200 || !j.is_object() || !j.value("success", false)) {
            ADD_FAILURE() << "sale " << saleId << " failed: " << r.status << " " << r.body.constData();
            return -1;
        }
        return j.value("orderNumber", -1);
    }

private:
    localcloud::net::HttpResponse post(const QString& path, const QByteArray& body, const std::string& token) {
        for (int attempt = 0; attempt < 2 * servers_.size(); ++attempt) {
            const QUrl origin = servers_.current();
            try {
                if (!http_ || http_->origin() != origin)
                    http_ = std::make_unique<localcloud::net::BlockingHttpClient>(origin);
                localcloud::net::BlockingHttpClient::Headers h;
                if (!token.empty()) h.emplace_back("Authorization", "Bearer " + QByteArray::fromStdString(token));
                return http_->post(path, body, "application/json", h);
            } catch (const cloud::Exception& e) {
                if (e.code() != "unavailable") throw;
                http_.reset();
                servers_.failed(origin);
            }
        }
        throw cloud::Exception("unavailable", "no server answered");
    }

    localcloud::ServerList servers_;
    std::unique_ptr<localcloud::net::BlockingHttpClient> http_;
    std::string token_;
};

struct Seeded {
    explicit Seeded(const std::string& storeAddress) : cloud(ServedCloud::NoServer{}, storeAddress) {
        // The terminals' order list starts empty: only complete orders, written by the function, follow.
        cloud.store->commit({cloud::DocumentWrite{cloud::DocumentWrite::Kind::Delete, "orders/o-1", {}},
                             cloud::DocumentWrite{cloud::DocumentWrite::Kind::Delete, "orders/o-otra", {}}});
        second = cloud.addAccount("cajero2@corvane.test", "EMP-0002", "org-demo", "suc-centro");
    }
    ServedCloud cloud;
    Account second;
};

// Both on one SQLite file, or both on one PostgreSQL database.
class ServeProcesses : public OnEachStore {};

}  // namespace

TEST_P(ServeProcesses, TwoTerminalsOnTwoServersClaimEveryOrderOnce) {
    Seeded s(storeAddress());
    ServeProcess one(s.cloud), two(s.cloud);
    ASSERT_FALSE(one.origin().isEmpty());
    ASSERT_FALSE(two.origin().isEmpty());

    constexpr int kOrders = 300;
    TerminalPeer a(one.origin(), s.cloud.cashier, kOrders, s.cloud.dir() + "/a.json");
    TerminalPeer b(two.origin(), s.second, kOrders, s.cloud.dir() + "/b.json");
    ASSERT_TRUE(testsupport::spinUntil([&] { return a.ready() && b.ready(); }, std::chrono::seconds(30)))
        << a.output().constData() << b.output().constData();

    SalesClient client({one.origin(), two.origin()}, s.cloud.cashier);
    std::set<int> numbers;
    for (int i = 0; i < kOrders; ++i) numbers.insert(client.sell("17000000" + std::to_string(10000 + i)));
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kOrders));

    ASSERT_TRUE(testsupport::spinUntil([&] { return a.finished() && b.finished(); }, std::chrono::seconds(120)))
        << a.output().right(400).constData() << b.output().right(400).constData();
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    // Every order printed exactly once, by one of the two.
    std::map<std::string, int> tickets;
    for (const auto& id : a.claimed()) ++tickets[id];
    for (const auto& id : b.claimed()) ++tickets[id];
    EXPECT_EQ(tickets.size(), static_cast<std::size_t>(kOrders));
    for (const auto& [id, count] : tickets) EXPECT_EQ(count, 1) << id;
    EXPECT_FALSE(a.output().contains("error ")) << a.output().constData();
    EXPECT_FALSE(b.output().contains("error ")) << b.output().constData();
}

TEST_P(ServeProcesses, AKilledServerLosesNoOrderAndItsTerminalsMoveOn) {
    Seeded s(storeAddress());
    ServeProcess one(s.cloud), two(s.cloud);
    ASSERT_FALSE(one.origin().isEmpty());
    ASSERT_FALSE(two.origin().isEmpty());
    const QString both = one.origin() + "," + two.origin();

    constexpr int kOrders = 60;
    // The terminal starts on the server that will be killed.
    TerminalPeer a(both, s.cloud.cashier, kOrders, s.cloud.dir() + "/a.json");
    ASSERT_TRUE(testsupport::spinUntil([&] { return a.ready(); }, std::chrono::seconds(30))) << a.output().constData();

    SalesClient client({one.origin(), two.origin()}, s.second);
    std::vector<int> committed;
    for (int i = 0; i < kOrders; ++i) {
        if (i == kOrders / 2) one.kill();
        committed.push_back(client.sell("17100000" + std::to_string(10000 + i)));
    }
    // Every sale that was answered is in the store, once.
    cloud::QuerySpec q;
    q.collectionPath = "orders";
    q.filters.push_back({"branchId", cloud::Op::Eq, "suc-centro"});
    q.filters.push_back({"source", cloud::Op::Eq, "POS"});
    const auto orders = s.cloud.store->query(q);
    EXPECT_EQ(orders.size(), static_cast<std::size_t>(kOrders));
    std::set<std::string> saleIds;
    for (const auto& o : orders) saleIds.insert(o.get("clientSaleId").stringOr(""));
    EXPECT_EQ(saleIds.size(), static_cast<std::size_t>(kOrders));

    // The terminal's live list went on through the other server: it saw and claimed every order.
    ASSERT_TRUE(testsupport::spinUntil([&] { return a.finished(); }, std::chrono::seconds(90)))
        << a.output().right(600).constData();
    EXPECT_EQ(a.exitCode(), 0) << a.output().right(600).constData();
    EXPECT_EQ(a.claimed().size(), static_cast<std::size_t>(kOrders));
}

INSTANTIATE_TEST_SUITE_P(Stores, ServeProcesses, ::testing::ValuesIn(conformance::storeKinds()), storeName);
