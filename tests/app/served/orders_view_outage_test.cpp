// The orders view on a served cloud that is slow, then gone: a tap on finish or pay shows at once that it
// is working; a register that cannot be read in time is told in Spanish and no payment dialog pops up late;
// after the server comes back the view loads again by itself (the organisation's dollar price, the lines'
// categories) with nobody leaving it, and while the organisation is unknown no dollar price is made up.
#include "app/my_app.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "stalled_cloud.h"
#include "viewkit/dialog.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using ordersview::Column;

namespace {

class OrdersViewOutage : public stalledcloud::StalledCloud {
protected:
    void TearDown() override {
        OrdersPosPage::setRegisterReadLimitForTests(OrdersPosPage::kRegisterReadLimit);
        StalledCloud::TearDown();
    }
    // An order of today, written to the store as the functions write it.
    void writeOrder(const std::string& id, int number, const char* status, double paid) {
        cloud::Firestore db{localcloud::openStore(store_)};
        const cloud::List lines{
            cloud::Map{{"id", "prod-hamburguesa"},
                       {"name", "Hamburguesa clásica"},
                       {"price", 89.0},
                       {"quantity", 1},
                       {"product", cloud::Map{{"id", "prod-hamburguesa"},
                                              {"name", "Hamburguesa clásica"},
                                              {"precio", 89.0},
                                              {"categoria", "cat-hamburguesas"}}}},
            cloud::Map{{"id", "prod-refresco"}, {"name", "Refresco"}, {"price", 25.0}, {"quantity", 1}}};
        testsupport::await(db.doc("orders/" + id)
                               .set(cloud::Map{{"id", id},
                                               {"orderNumber", number},
                                               {"orgId", "org-demo"},
                                               {"branchId", "suc-centro"},
                                               {"status", status},
                                               {"products", lines},
                                               {"total", 114.0},
                                               {"totalPaid", paid},
                                               {"change", 0.0},
                                               {"source", "POS"},
                                               {"printed", true},
                                               {"timestamp", cloud::Timestamp::now()}}));
    }
    OrdersPosPage* page() { return driver_->app().findChild<OrdersPosPage*>("OrdersPosPage"); }
    OrderCard* card(const std::string& id) {
        if (OrdersPosPage* p = page())
            for (int c = 0; c < 3; ++c)
                for (OrderCard* card : p->cardsOf(static_cast<Column>(c)))
                    if (card->model().order.id == id) return card;
        return nullptr;
    }
    QString pending(const std::string& id) {
        OrderCard* c = card(id);
        auto* l = c ? c->findChild<QLabel*>("orderPending") : nullptr;
        return l ? l->text() : QString();
    }
    void tapButton(const std::string& id, const char* name) {
        OrderCard* c = card(id);
        ASSERT_NE(c, nullptr) << id;
        auto* b = c->findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    bool working(const std::string& id, const char* ring) {
        OrderCard* c = card(id);
        return c && c->findChild<QWidget*>(ring) != nullptr;
    }
    static bool dialogShown() {
        for (QDialog* d : viewkit::openDialogs())
            if (d->isVisible()) return true;
        return false;
    }
};

TEST_P(OrdersViewOutage, ShowsWhatItWaitsForAndLoadsAgainWhenTheCloudReturns) {
    writeOrder("ord-cocina", 31, "pending", 0);
    writeOrder("ord-debe", 32, "finished", 0);
    shift::ShiftDriver& d = terminal({}, QStringLiteral("orders_view_outage"));
    ASSERT_TRUE(d.signIn(stalledcloud::kEmail, stalledcloud::kPassword)) << d.error().toStdString();
    ASSERT_TRUE(d.openTerminal()) << d.error().toStdString();
    ASSERT_TRUE(d.selectEntry("Ordenes")) << d.error().toStdString();
    const QString withDollars = "Pendiente: $114.00 MXN  /  $6.51 USD";  // at the demo's 17.50
    ASSERT_TRUE(testsupport::spinUntil([&] { return pending("ord-debe") == withDollars; }, 20s))
        << pending("ord-debe").toStdString();

    // A slow cloud: every answer 3 s late. "Finalizar orden" shows its ring at once, until the write is
    // answered and the card moves on.
    OrdersPosPage::setRegisterReadLimitForTests(1s);
    proxy_->setDelay(3s);
    tapButton("ord-cocina", "finishOrderButton");
    EXPECT_TRUE(testsupport::spinUntil([&] { return working("ord-cocina", "finishProgress"); }, 500ms));
    d.grab("finish_waiting");
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            OrderCard* c = card("ord-cocina");
            return c && c->model().column != Column::inProgress;
        },
        20s));

    // "Pagar Orden" while the register is being read again (not loaded): the ring at once; the read is given
    // up after its limit, the cashier is told, and no dialog pops up when the late answer comes.
    auto& cajas = d.app().scope().get<CajaCubit>();
    (void)cajas.fetchCajasByCajaId("caja-1");
    ASSERT_FALSE(cajas.is<CajaLoaded>());
    tapButton("ord-debe", "payOrderButton");
    EXPECT_TRUE(testsupport::spinUntil([&] { return working("ord-debe", "payProgress"); }, 500ms));
    d.grab("pay_waiting");
    EXPECT_TRUE(d.waitNotice("No se pudo leer la caja para cobrar. Revisa la conexión e inténtalo de nuevo."))
        << d.error().toStdString();
    testsupport::spinFor(4s);
    EXPECT_FALSE(dialogShown()) << "a payment dialog popped up late";
    EXPECT_FALSE(working("ord-debe", "payProgress"));
    proxy_->setDelay(0ms);

    // The server goes away; the orders view opened meanwhile cannot read the organisation: it shows pesos
    // only, no dollar price made up.
    server_.reset();
    proxy_->cutAll();
    ASSERT_TRUE(d.selectEntry("Inicio")) << d.error().toStdString();
    ASSERT_TRUE(d.selectEntry("Ordenes")) << d.error().toStdString();
    auto& organization = d.app().scope().get<OrganizationCubit>();
    ASSERT_TRUE(testsupport::spinUntil([&] { return organization.is<OrganizationError>(); }, 60s));
    EXPECT_EQ(pending("ord-debe"), "Pendiente: $114.00 MXN");
    d.grab("server_down");

    // It comes back on the same address: with nobody touching the view, the price comes back.
    startServer();
    EXPECT_TRUE(testsupport::spinUntil([&] { return pending("ord-debe") == withDollars; }, 60s))
        << pending("ord-debe").toStdString();
    d.grab("server_back");
}

INSTANTIATE_TEST_SUITE_P(Stores, OrdersViewOutage, ::testing::ValuesIn(conformance::storeKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
