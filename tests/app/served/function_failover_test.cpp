// Function calls on a served cloud of two servers: a call that cannot reach the first server goes to the
// second; a payment whose server committed it and died before answering is sent again with its
// idempotency key and recorded once.
#include "features/sales/data/firebase_sale_repo.h"
#include "localcloud/conformance/store_targets.h"
#include "localcloud/serve/remote_fixture.h"
#include "platform/installation_settings.h"
#include "services/functions_client.h"
#include "support/serve_process.h"
#include "support/stall_proxy.h"

using namespace remotetest;
using namespace std::chrono_literals;

namespace {

// Each test runs two server processes on one store, addresses them through the process-wide
// installation settings, and then reads the store directly, so the counts do not depend on what a
// terminal was told.
class ServedFunctions : public OnEachStore {
protected:
    void SetUp() override {
        OnEachStore::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before a cloud is built on a store that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        // The fixture's cloud is built with the NoServer tag because each test starts its own two
        // servers, which it must be able to kill one at a time.
        cloud = std::make_unique<ServedCloud>(ServedCloud::NoServer{}, storeAddress());
    }
    // The settings outlive the fixture, so addresses left in them would send a later test in the
    // same process to servers that are gone.
    void TearDown() override {
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrl.clear();
        settings.functionsBaseUrls.clear();
    }

    // The function addresses a terminal gets for these servers, in this order.
    static void useServers(const QStringList& origins) {
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrls.clear();
        for (const QString& o : origins) settings.functionsBaseUrls << o + "/functions";
        // The base URL starts as the first entry, so the order of `origins` decides which server
        // is tried first. The list must not be empty, since front() has no element to return then.
        settings.functionsBaseUrl = settings.functionsBaseUrls.front();
    }

    // The cashier's ID token, from a terminal signed in on `origin`.
    QString cashierToken(const QString& origin) {
        localcloud::RemoteCloudOptions o;
        o.servers = {origin};
        // The number of terminals connected so far goes into the file name (session-0.json, then
        // session-1.json), so two terminals of one test never share a session file.
        o.sessionFile = cloud->dir() + QStringLiteral("/session-%1.json").arg(terminals.size());
        o.installInstances = false;
        terminals.push_back(testsupport::await(localcloud::RemoteCloud::connect(o)));
        ServedCloud::signIn(*terminals.back(), cloud->cashier);
        return testsupport::await(terminals.back()->auth().getIdToken());
    }
    // A repository posting with that token.
    FirebaseSalesRepo repo(const QString& origin) {
        // The token is fetched once, here, and the repository keeps handing out that copy. A
        // server killed later therefore cannot hold up a payment at the token step.
        const QString token = cashierToken(origin);
        return FirebaseSalesRepo([token]() -> QCoro::Task<std::optional<QString>> { co_return token; },
                                 [] { return QStringLiteral("clave"); });
    }

    std::vector<cloud::DocumentSnapshot> paymentsOf(const std::string& orderId) const {
        cloud::QuerySpec q;
        q.collectionPath = "order-payments";
        q.filters.push_back({"orderId", cloud::Op::Eq, orderId});
        return cloud->store->query(q);
    }
    // A missing order gives -1, which no expected total matches, while an order without the field
    // gives 0.
    double totalPaid(const std::string& orderId) const {
        auto o = cloud->store->get("orders/" + orderId);
        return o ? o->get("totalPaid").numberOr(0) : -1;
    }

    // Declared before the terminals so that it is destroyed after them: members go in reverse
    // order, and the terminals' session files are under this cloud's directory.
    std::unique_ptr<ServedCloud> cloud;
    std::vector<std::unique_ptr<localcloud::RemoteCloud>> terminals;
};

// Always pays order o-1, the one the tests look up through totalPaid and paymentsOf. It carries no
// idempotency key of its own.
cloud::Map cardPayment(double amount) {
    return cloud::Map{{"orgId", "org-demo"},    {"branchId", "suc-centro"}, {"saleId", "o-1"},
                      {"registerId", "caja-1"}, {"paymentMethod", "card"},  {"paymentForm", "04"},
                      {"cardType", "debit"},    {"amount", amount}};
}

// The caller's slot owns the process and the returned pointer is only borrowed, valid until the
// slot is reset or leaves scope. Both servers of a test get the same store address, which is how
// the second can see what the first committed.
testsupport::ServeProcess* serve(std::unique_ptr<testsupport::ServeProcess>& slot, const ServedCloud& cloud) {
    slot = std::make_unique<testsupport::ServeProcess>(CORVANE_CLOUD_BIN, cloud.storeAddress());
    return slot.get();
}

}  // namespace

TEST_P(ServedFunctions, APaymentWhoseServerDiedBeforeAnsweringIsRecordedOnce) {
    std::unique_ptr<testsupport::ServeProcess> one, two;
    ASSERT_FALSE(serve(one, *cloud)->origin().isEmpty());
    ASSERT_FALSE(serve(two, *cloud)->origin().isEmpty());
    // The first server's answers pass through a proxy that keeps them: the server commits, the terminal
    // hears nothing.
    testsupport::StallProxy proxy{QUrl(one->origin())};
    useServers({proxy.origin(), two->origin()});
    // Signing in goes through the second server, because the first one's proxy is about to hold
    // its answers and its process is about to die.
    FirebaseSalesRepo sales = repo(two->origin());

    // Held before the payment starts, otherwise the answer could slip through and there would be
    // no lost answer to recover from.
    proxy.hold(true);
    auto paying = sales.createPayment(cardPayment(40.0));
    // The total in the store reaching 40.0 proves the commit. Killing the server any earlier could
    // leave nothing recorded, and the test would then pass without exercising the resend.
    ASSERT_TRUE(testsupport::spinUntil([&] { return totalPaid("o-1") == 40.0; }, 30s))
        << "the payment was never committed";
    // The kill comes before the cut: once the terminal sees its connection break, the first server
    // can no longer answer a second attempt, so only the other one can.
    one->kill();
    proxy.cutAll();

    // The terminal moves on to the second server, which knows the payment by its key.
    const FunctionResult r = testsupport::await(std::move(paying));
    EXPECT_TRUE(r.get("success").isBool() && r.get("success").asBool()) << cloud::toJsonText(r.reply());
    EXPECT_EQ(totalPaid("o-1"), 40.0);
    // The documents are counted as well as the total, since a second payment document could exist
    // while the order's total still read 40.0.
    EXPECT_EQ(paymentsOf("o-1").size(), 1u);
    // Later calls go to the server that answered.
    EXPECT_EQ(corvane::InstallationSettings::current().functionsBaseUrl, two->origin() + "/functions");
}

TEST_P(ServedFunctions, ACallThatCannotReachTheFirstServerGoesToTheNext) {
    std::unique_ptr<testsupport::ServeProcess> one, two;
    ASSERT_FALSE(serve(one, *cloud)->origin().isEmpty());
    ASSERT_FALSE(serve(two, *cloud)->origin().isEmpty());
    useServers({one->origin(), two->origin()});
    FirebaseSalesRepo sales = repo(two->origin());
    // Killed before the call is made and with no proxy between, so this server never handles the
    // payment. That differs from the lost answer, where it had already committed.
    one->kill();

    const FunctionResult r = testsupport::await(sales.createPayment(cardPayment(30.0)));
    EXPECT_TRUE(r.get("success").isBool() && r.get("success").asBool()) << cloud::toJsonText(r.reply());
    EXPECT_EQ(paymentsOf("o-1").size(), 1u);
}

TEST_P(ServedFunctions, ACallWithoutAKeyIsNotSentAgainAfterALostAnswer) {
    std::unique_ptr<testsupport::ServeProcess> one, two;
    ASSERT_FALSE(serve(one, *cloud)->origin().isEmpty());
    ASSERT_FALSE(serve(two, *cloud)->origin().isEmpty());
    testsupport::StallProxy proxy{QUrl(one->origin())};
    useServers({proxy.origin(), two->origin()});
    const QString token = cashierToken(two->origin());

    // The second address is listed in the settings here too, so a resend would have a live server
    // to reach. The final count of one shows that none was recorded there.
    proxy.hold(true);
    // A payment without a key (as an older terminal sends it): its fate is unknown, so it is not repeated.
    auto posting = FunctionsClient::post(QUrl(proxy.origin() + "/functions/createPaymentHttp"),
                                         cloud::toJson(cardPayment(20.0)), token);
    ASSERT_TRUE(testsupport::spinUntil([&] { return totalPaid("o-1") == 20.0; }, 30s));
    one->kill();
    proxy.cutAll();
    const FunctionReply reply = testsupport::await(std::move(posting));
    // The caller gets no reply although the payment is in the store: a missing reply does not mean
    // that nothing was recorded.
    EXPECT_FALSE(reply.replied());
    EXPECT_EQ(paymentsOf("o-1").size(), 1u);
}

TEST_P(ServedFunctions, ASaleWhoseServerIsKilledMidwayIsRecordedOnceOnTheNext) {
    std::unique_ptr<testsupport::ServeProcess> one, two;
    ASSERT_FALSE(serve(one, *cloud)->origin().isEmpty());
    ASSERT_FALSE(serve(two, *cloud)->origin().isEmpty());
    testsupport::StallProxy proxy{QUrl(one->origin())};
    useServers({proxy.origin(), two->origin()});
    const QString token = cashierToken(two->origin());
    const cloud::Json line = {
        {"id", "p-2"}, {"name", "Refresco"}, {"price", 25.0}, {"quantity", 1}, {"product", nullptr}};
    const cloud::Json sale = {{"sale",
                               {{"id", "1717000000123"},
                                {"orgId", "org-demo"},
                                {"branchId", "suc-centro"},
                                {"cajaId", "caja-1"},
                                {"products", {line}},
                                {"total", 25.0},
                                {"totalPaid", 0.0},
                                {"tableOrCustomerName", "Mesa 2"},
                                {"notes", ""},
                                {"paymentStatus", "pending"},
                                {"balance", 25.0},
                                {"printKitchenOnly", false},
                                {"cashBreakdown", nullptr},
                                {"from", "POS"},
                                {"isTakeaway", true},
                                {"changeRemaining", 0.0},
                                {"isDriveThru", false}}}};
    // One query serves twice: first to wait until the sale is committed, then to count it at the
    // end. It matches the id sent inside the sale, which the stored order keeps as clientSaleId.
    cloud::QuerySpec q;
    q.collectionPath = "orders";
    q.filters.push_back({"clientSaleId", cloud::Op::Eq, "1717000000123"});

    proxy.hold(true);
    FunctionCallOptions options;
    options.resendable = true;  // as the sales repository sends a sale: the function knows it by its id
    auto selling = FunctionsClient::post(QUrl(proxy.origin() + "/functions/createSaleHttp"), sale, token, options);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !cloud->store->query(q).empty(); }, 30s));
    one->kill();
    proxy.cutAll();
    const FunctionReply reply = testsupport::await(std::move(selling));
    // Fatal, unlike the checks after it, because status and body say nothing useful when no reply
    // came.
    ASSERT_TRUE(reply.replied()) << reply.errorText.toStdString();
    EXPECT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_EQ(cloud->store->query(q).size(), 1u);
}

// Every test above runs once per store kind, and the kind itself becomes the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Stores, ServedFunctions, ::testing::ValuesIn(conformance::storeKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
