// The terminal on a served cloud that stalls, dies or restarts under it: the window keeps painting and
// takes the cashier's taps while every answer is 10 s late; a server killed in the middle of a sale, after
// committing it and before answering, leaves the sale recorded once by the next server while the window
// keeps painting; after a restart the sales screen loads again by itself. The cloud is the real server (on
// a thread of its own, or a `corvane-cloud serve` process to kill) behind a proxy that delays its answers.
#include "app/my_app.h"
#include "cloud/firestore.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/pages/pos_page.h"
#include "localcloud/client/cloud_link.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/conformance/store_targets.h"
#include "localcloud/seed/demo_seed.h"
#include "localcloud/serve/remote_fixture.h"
#include "localcloud/serve/server_thread.h"
#include "localcloud/store/open_store.h"
#include "platform/installation_settings.h"
#include "stalled_cloud.h"
#include "support/event_loop.h"
#include "support/serve_process.h"
#include "support/stall_proxy.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sstream>

using namespace std::chrono_literals;
using stalledcloud::kEmail;
using stalledcloud::kPassword;
using stalledcloud::StalledCloud;

namespace {

// The longest pause between two paints of a small window on the UI thread, asked to repaint every 10 ms
// (the terminal's own window is covered by its pages, which paint only what changed).
class PaintGaps : public QWidget {
public:
    PaintGaps() {
        setObjectName("PaintProbe");
        resize(40, 40);
        show();
        ticker_.setInterval(10);
        connect(&ticker_, &QTimer::timeout, this, [this] { update(); });
        ticker_.start();
        clock_.start();
    }
    qint64 longest() const { return longest_; }
    int paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const qint64 now = clock_.elapsed();
        if (paints_ > 0) longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++paints_;
    }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
    int paints_ = 0;
};

}  // namespace

TEST_P(StalledCloud, TheWindowKeepsPaintingAndTakesTapsWhileEveryAnswerIsTenSecondsLate) {
    shift::ShiftDriver& d = terminal();
    ASSERT_TRUE(d.signIn(kEmail, kPassword)) << d.error().toStdString();
    ASSERT_TRUE(d.openTerminal()) << d.error().toStdString();
    const int uiCallsBefore = localcloud::CloudLink::uiThreadCalls();

    proxy_->setDelay(10s);
    // The orders view registers its live list and reads the day's orders: every answer is late. The next
    // tap, back to the sales screen, is taken at once.
    QElapsedTimer taps;
    taps.start();
    ASSERT_TRUE(d.selectEntry("Ordenes")) << d.error().toStdString();
    ASSERT_TRUE(d.selectEntry("Inicio")) << d.error().toStdString();
    EXPECT_LT(taps.elapsed(), 5000);
    // "Actualizar datos" asks for the register, catalogue and organisation again, all late.
    const qint64 requestsBefore = proxy_->requestBytes();
    auto& cajas = d.app().scope().get<CajaCubit>();
    ASSERT_TRUE(d.salesScreen());
    QTest::mouseClick(d.salesScreen()->findChild<QWidget*>("HomePosRefresh"), Qt::LeftButton);

    PaintGaps gaps;
    testsupport::spinFor(10s);
    d.grab("stalled");
    EXPECT_GT(proxy_->requestBytes(), requestsBefore);  // the refresh did go out
    EXPECT_GT(gaps.paints(), 100);
    EXPECT_LE(gaps.longest(), 100) << "the window stopped painting for " << gaps.longest() << " ms";
    EXPECT_EQ(localcloud::CloudLink::uiThreadCalls(), uiCallsBefore);

    // The answers arrive: the sales screen has its register again.
    proxy_->setDelay(0ms);
    EXPECT_TRUE(testsupport::spinUntil([&] { return cajas.is<CajaLoaded>(); }, 30s));
}

TEST_P(StalledCloud, AServerKilledMidSaleLeavesTheSaleRecordedOnceAndTheWindowPainting) {
    // The first server is a process to kill, its answers through a proxy that can keep them; the second
    // is the one on this thread's side, on the same store. Card sales need no cash count at this register.
    {
        cloud::Firestore db{localcloud::openStore(store_)};
        testsupport::await(db.doc("registers/caja-1").update(cloud::Map{{"requireCashBreakdown", false}}));
    }
    testsupport::ServeProcess first(CORVANE_CLOUD_BIN, store_);
    ASSERT_FALSE(first.origin().isEmpty());
    testsupport::StallProxy firstProxy{QUrl(first.origin())};
    shift::ShiftDriver& d = terminal({firstProxy.origin(), server_->origin()}, QStringLiteral("killed_mid_sale"));
    ASSERT_TRUE(d.signIn(kEmail, kPassword)) << d.error().toStdString();
    ASSERT_TRUE(d.openTerminal()) << d.error().toStdString();
    ASSERT_NE(d.openRegisterPanel(), nullptr) << d.error().toStdString();
    ASSERT_TRUE(d.openRegister("500")) << d.error().toStdString();
    ASSERT_TRUE(d.leaveRegisterPanel()) << d.error().toStdString();
    ASSERT_TRUE(d.chooseCategory("cat-bebidas")) << d.error().toStdString();
    ASSERT_TRUE(d.tapProduct("prod-refresco")) << d.error().toStdString();
    ASSERT_TRUE(d.addToCart()) << d.error().toStdString();

    const std::shared_ptr<cloud::DocumentBackend> store = localcloud::openStore(store_);
    cloud::QuerySpec allOrders;
    allOrders.collectionPath = "orders";
    auto orders = [&] { return store->query(allOrders).size(); };
    const std::size_t ordersBefore = orders();
    // The first server commits the sale; its answer stays in the proxy. Once the order is in the store
    // the server is killed, its answer lost with it.
    firstProxy.hold(true);
    std::unique_ptr<PaintGaps> gaps;
    QTimer killer;
    killer.setInterval(20);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (orders() == ordersBefore) return;
        killer.stop();
        first.kill();
        firstProxy.cutAll();
        gaps = std::make_unique<PaintGaps>();
    });
    killer.start();
    const auto order = d.payByCard("debit");
    ASSERT_TRUE(order) << d.error().toStdString();
    ASSERT_TRUE(gaps) << "the sale was answered before its server was killed";
    d.grab("sale_after_kill");
    EXPECT_EQ(orders(), ordersBefore + 1);
    EXPECT_LE(gaps->longest(), 100) << "the window stopped painting for " << gaps->longest() << " ms";
    // Later calls go to the server that answered.
    EXPECT_EQ(corvane::InstallationSettings::current().functionsBaseUrl, server_->origin() + "/functions");
}

TEST_P(StalledCloud, AfterARestartTheSalesScreenLoadsAgainByItself) {
    shift::ShiftDriver& d = terminal();
    ASSERT_TRUE(d.signIn(kEmail, kPassword)) << d.error().toStdString();
    // The server goes down: the sales screen opens without its data.
    server_.reset();
    proxy_->cutAll();
    auto* dashboard = d.app().findChild<QWidget*>("DashboardPage");
    ASSERT_TRUE(dashboard);
    QTest::mouseClick(dashboard->findChild<QWidget*>("DashboardCardPos"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([&] { return d.salesScreen() != nullptr; }, 20s));
    auto& catalogue = d.app().scope().get<CatalogCubit>();
    auto& cajas = d.app().scope().get<CajaCubit>();
    testsupport::spinFor(3s);
    d.grab("server_down");

    // It comes back on the same address: the terminal loads register, catalogue and organisation again,
    // with nobody touching "Actualizar datos".
    startServer();
    EXPECT_TRUE(testsupport::spinUntil([&] { return cajas.is<CajaLoaded>() && catalogue.is<CatalogLoaded>(); }, 30s));
    const auto* org = std::get_if<OrganizationLoaded>(&d.app().scope().get<OrganizationCubit>().state());
    ASSERT_TRUE(org);
    EXPECT_EQ(org->organization.dollarPrice, 17.5);
    d.grab("server_back");
}

INSTANTIATE_TEST_SUITE_P(Stores, StalledCloud, ::testing::ValuesIn(conformance::storeKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
