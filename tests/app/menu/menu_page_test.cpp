// The terminal's menu page on the demo installation of the local store: the catalogue with its
// availability switch, a product request created and read back (and one the store refuses), and an
// approved request received into the branch inventory.
#include "app/app_registry.h"
#include "app/shell/fake_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/pos/presentation/pages/pos_menu_page.h"
#include "features/pos/presentation/widgets/menu_product_tile.h"
#include "localcloud/seed/demo_seed.h"
#include "platform/clock.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "support/test_cloud.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sstream>

using namespace std::chrono_literals;

namespace {

class MenuPage : public ::testing::Test {
protected:
    void SetUp() override {
        std::ostringstream quiet;
        testsupport::await(localcloud::seedDemo(*cloud_.db, *cloud_.provider, quiet, {}));
        AppUser user;
        user.uid = "u-ana";
        user.email = "cajero@corvane.test";
        user.name = "Ana";
        user.orgId = "org-demo";
        user.branchId = "suc-centro";
        user.cajaId = "caja-1";
        user.roles = {"cashier"};
        auth_.currentUser.user = user;
        registerRepositories(scope_);
        registerStateHolders(scope_);
        scope_.provide<AuthCubit>([this](AppScope&) { return std::make_unique<AuthCubit>(auth_); });
        testsupport::await(scope_.get<AuthCubit>().checkAuth());

        window_ = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window_.get());
        l->setContentsMargins(0, 0, 0, 0);
        scope_.attachTo(window_.get());
        window_->resize(1280, 720);
        window_->show();
        auto* host = viewkit::SnackBarHost::of(window_.get());
        QObject::connect(host, &viewkit::SnackBarHost::shown, host, [this](QFrame* bar) {
            if (auto* label = bar->findChild<QLabel*>("SnackBarMessage")) snacks_.push_back(label->text());
        });
        page_ = new PosMenuPage;
        l->addWidget(page_);
        ASSERT_TRUE(testsupport::spinUntil([&] { return tile("prod-hamburguesa") && requests().is<ProductRequestLoaded>(); }, 10s));
    }
    void TearDown() override { window_.reset(); }

    ProductRequestCubit& requests() { return scope_.get<ProductRequestCubit>(); }
    MenuProductTile* tile(const char* productId) {
        for (auto* t : page_->findChildren<MenuProductTile*>("MenuProductTile"))
            if (t->isVisible() && t->product().id == productId) return t;
        return nullptr;
    }
    void tap(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 3));
        QApplication::processEvents();
    }
    QPushButton* button(const char* name) {
        for (auto* b : page_->findChildren<QPushButton*>(name))
            if (b->isVisible()) return b;
        return nullptr;
    }
    bool sawSnack(const QString& s) { return std::find(snacks_.begin(), snacks_.end(), s) != snacks_.end(); }
    void grab(const QString& name) {
        testsupport::spinFor(30ms);
        window_->grab().save(testsupport::screensDir() + "/" + name + ".png");
    }

    testcloud::LocalCloud cloud_;
    FakeAuthRepo auth_;
    AppScope scope_;
    std::unique_ptr<QWidget> window_;
    PosMenuPage* page_ = nullptr;
    std::vector<QString> snacks_;
};

TEST_F(MenuPage, CatalogueSwitchesAvailabilityAtTheBranch) {
    ASSERT_NE(tile("prod-queso-extra"), nullptr);
    EXPECT_FALSE(tile("prod-queso-extra")->isAvailable());
    EXPECT_TRUE(tile("prod-hamburguesa")->isAvailable());
    grab("pos_menu_page_catalog_1280x720");

    // An unavailable product cannot be selected.
    tap(tile("prod-queso-extra"));
    EXPECT_TRUE(page_->selection().empty());

    auto offered = [&] {
        for (const auto& row : scope_.get<BranchInventoryCubit>().activeInventory())
            if (row.productId == "prod-hamburguesa") return true;
        return false;
    };
    ASSERT_TRUE(offered());
    tile("prod-hamburguesa")->availabilitySwitch()->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !offered(); }, 10s));  // gone from what the sales grid offers
    EXPECT_FALSE(cloud_.store->get("branchInventory/suc-centro_prod-hamburguesa")->get("active").asBool());
    ASSERT_TRUE(testsupport::spinUntil([&] { return tile("prod-hamburguesa") && !tile("prod-hamburguesa")->isAvailable(); }, 5s));
    tile("prod-hamburguesa")->availabilitySwitch()->click();
    ASSERT_TRUE(testsupport::spinUntil(offered, 10s));
}

TEST_F(MenuPage, CreatesARequestFromTheSelection) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1741186020123);
    corvane::ScopedClock clock(now);
    tap(tile("prod-refresco"));
    tap(tile("prod-hamburguesa"));
    tap(tile("prod-refresco"));  // a second tap takes it out
    tap(tile("prod-refresco"));  // and a third brings it back with 1
    page_->setCurrentTab("requests");
    ASSERT_NE(button("MenuSendRequest"), nullptr);
    button("MenuSelectionPlus")->click();  // the hamburger: 2
    page_->findChild<QTextEdit*>("MenuRequestNote")->setPlainText("  para el fin de semana ");
    grab("pos_menu_page_requests_1280x720");
    button("MenuSendRequest")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack("Solicitud de productos enviada correctamente"); }, 10s));
    EXPECT_TRUE(page_->selection().empty());
    EXPECT_EQ(button("MenuSendRequest"), nullptr);

    const auto stored = cloud_.store->get("productRequests/1741186020123");
    ASSERT_TRUE(stored.has_value());
    const ProductRequest r = ProductRequest::fromJson(*stored);
    EXPECT_EQ(r.status, RequestStatus::pending);
    EXPECT_EQ(r.requestedByUserId, "u-ana");
    EXPECT_EQ(r.requestedByName, "Ana");
    EXPECT_EQ(r.notes.value_or(""), "para el fin de semana");
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].productId, "prod-hamburguesa");
    EXPECT_EQ(r.items[0].requestedQuantity, 2.0);
    EXPECT_EQ(r.items[1].productId, "prod-refresco");
    EXPECT_EQ(r.items[1].requestedStock, 1.0);
    EXPECT_EQ(r.totalAmount, 2 * 89.0 + 25.0);
}

TEST_F(MenuPage, ARefusedRequestShowsTheErrorAndKeepsTheSelection) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1741186020999);
    corvane::ScopedClock clock(now);
    cloud_.store->bulkSet({{"productRequests/1741186020999", cloud::Map{{"id", "1741186020999"}, {"branchId", "otra"}}}});
    tap(tile("prod-refresco"));
    page_->setCurrentTab("requests");
    button("MenuSendRequest")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return requests().is<ProductRequestError>(); }, 10s));
    QApplication::processEvents();
    EXPECT_FALSE(sawSnack("Solicitud de productos enviada correctamente"));
    ASSERT_EQ(page_->selection().size(), 1u);
    auto* error = page_->findChild<QLabel*>("MenuRequestsError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith("Error: Failed to create product request: ")) << error->text().toStdString();
    EXPECT_EQ(cloud_.store->get("productRequests/1741186020999")->get("branchId").asString(), "otra");
}

TEST_F(MenuPage, AProductThatLeftTheCatalogueIsNamedAndNothingIsReportedAsSent) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1741186021555);
    corvane::ScopedClock clock(now);
    tap(tile("prod-refresco"));
    tap(tile("prod-hamburguesa"));
    // The soft drink leaves the organisation's catalogue while it is selected.
    testsupport::await(cloud_.db->doc("products/prod-refresco").remove());
    testsupport::await(scope_.get<CatalogCubit>().fetchProductsByOrgId("org-demo"));
    page_->setCurrentTab("requests");
    button("MenuSendRequest")->click();
    QApplication::processEvents();
    const QString told =
        "No se pudo solicitar: Refresco 600 ml (ya no está en el catálogo). Revisa la solicitud y envíala de nuevo.";
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack(told); }, 5s));
    EXPECT_FALSE(sawSnack("Solicitud de productos enviada correctamente"));
    EXPECT_FALSE(cloud_.store->get("productRequests/1741186021555").has_value());  // nothing sent
    ASSERT_EQ(page_->selection().size(), 1u);  // what can still be requested stays chosen
    EXPECT_EQ(page_->selection()[0].first, "prod-hamburguesa");

    // The next press sends the rest, and only then says so.
    button("MenuSendRequest")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack("Solicitud de productos enviada correctamente"); }, 10s));
    const auto stored = cloud_.store->get("productRequests/1741186021555");
    ASSERT_TRUE(stored.has_value());
    const ProductRequest r = ProductRequest::fromJson(*stored);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].productId, "prod-hamburguesa");
}

TEST_F(MenuPage, ReceivesAnApprovedRequestIntoTheInventory) {
    page_->setCurrentTab("receive");
    auto* receive = button("MenuReceiveButton");
    ASSERT_NE(receive, nullptr);
    grab("pos_menu_page_receive_1280x720");
    receive->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return sawSnack("Pedido marcado como entregado e inventario actualizado"); }, 10s));
    EXPECT_EQ(cloud_.store->get("productRequests/1733420000417")->get("status").asString(), "delivered");
    const auto refresco = *cloud_.store->get("branchInventory/suc-centro_prod-refresco");
    EXPECT_EQ(refresco.get("price").toDouble(), 26.0);
    EXPECT_EQ(refresco.get("stock").toDouble(), 100.0);
    const auto pan = *cloud_.store->get("branchInventory/suc-centro_prod-pan");
    EXPECT_EQ(pan.get("price").toDouble(), 3.5);
    EXPECT_TRUE(pan.get("active").asBool());
    ASSERT_TRUE(testsupport::spinUntil([&] { return page_->findChild<QWidget*>("MenuNoApproved") != nullptr; }, 10s));
}

}  // namespace
