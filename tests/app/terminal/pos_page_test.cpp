// The terminal shell on the local cloud: the start condition, the badge, the page switch and the release.
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/widgets/menu_product_tile.h"
#include "support/clipping.h"
#include "terminal_fixture.h"

using namespace terminaltest;
using cloud::List;
using cloud::Map;

namespace {

// Drives the POS shell inside the whole app on the local cloud, with two plain tests of the page's
// static rules beside it. A shell test signs in, opens the terminal, then writes documents or
// clicks entries and spins the event loop until the widgets or the order cubit show the result.
// Documents that decide how the terminal starts must be written before the sign-in, while orders
// may arrive at any time because the badge follows them live. Pages are replaced on each switch,
// so a pointer into one is good only until the next entry is selected.
class PosPageTest : public TerminalTest {
protected:
    // The id is also the document's key, so writing the same id again replaces that order instead
    // of adding one.
    void writeOrder(const std::string& id, const std::string& status) {
        setDoc("orders/" + id, Map{{"id", id},
                                   {"orgId", "org-demo"},
                                   {"branchId", "suc-centro"},
                                   {"status", status},
                                   {"products", List{}},
                                   {"total", 10.0},
                                   {"change", 0.0},
                                   {"source", "POS"},
                                   {"printed", true},
                                   {"timestamp", cloud::Timestamp::now()}});
    }
    QString badge(PosPage* pos) { return pos->findChild<QLabel*>("PosOrdersBadgeCount")->text(); }
};

TEST(PosShellRules, OpenOrdersCountCancelledAndPendingOnes) {
    std::vector<SaleOrder> orders;
    for (const char* s : {"completed", "completed", "completed", "Finished", "cancelled", "pending", "new", "pending",
                          "partial", "preparing"}) {
        SaleOrder o;
        o.status = s;
        orders.push_back(o);
    }
    // Three "completed" and one "Finished" are left out of the ten, which leaves 6: "cancelled"
    // counts as open just as "pending" does.
    EXPECT_EQ(PosPage::openOrderCount(OrdersLoaded{orders}), 6);
    // A state without a list counts as 0, so a badge of "0" does not by itself tell that the
    // orders have arrived.
    EXPECT_EQ(PosPage::openOrderCount(OrdersLoading{}), 0);
    // Letter case of any kind, and text beyond ASCII (never one of the two words).
    std::vector<SaleOrder> more;
    for (const char* s : {"COMPLETED", "fInIsHeD", "finished ", "terminé", "Ｆinished"}) {
        SaleOrder o;
        o.status = s;
        more.push_back(o);
    }
    // Only "COMPLETED" and "fInIsHeD" are left out. The trailing space, the accented word and the
    // full-width F each make a different word, so those three count as open.
    EXPECT_EQ(PosPage::openOrderCount(OrdersLoaded{more}), 3);
}

TEST(PosShellRules, ConfigurationNoticeNamesWhatIsMissing) {
    EXPECT_EQ(PosPage::configurationNotice(std::string("suc-centro"), std::nullopt),
              "❌ Error de Configuración\n\nNo tienes sucursal o caja asignada:\n• Sucursal (branchId): suc-centro\n"
              "• Caja (cajaId): NO ASIGNADA\n\nContacta al administrador para completar tu configuración.");
    // An empty string is still a value and is printed as it is; only nullopt turns into "NO
    // ASIGNADA".
    EXPECT_TRUE(PosPage::configurationNotice(std::string(""), std::string("c"))
                    .contains("• Sucursal (branchId): \n• Caja (cajaId): c\n"));
}

TEST_F(PosPageTest, OpensForTheDemoCashierAndTheBadgeFollowsAnotherTerminalsOrders) {
    PosPage* pos = openTerminal(signIn());
    ASSERT_NE(pos, nullptr);
    EXPECT_TRUE(pos->started());
    EXPECT_EQ(pos->selectedEntry(), "Inicio");
    EXPECT_EQ(pos->currentPage()->objectName(), "HomePosPage");
    // The badge also reads "0" while the orders load, so the loaded state is awaited first to make
    // the next check mean an empty list.
    ASSERT_TRUE(testsupport::spinUntil([&] { return holder<OrderCubit>().is<OrdersLoaded>(); }, 10s));
    EXPECT_EQ(badge(pos), "0");

    int n = 0;
    for (const char* s : {"completed", "completed", "completed", "Finished", "cancelled", "pending", "new", "pending",
                          "partial", "pending"})
        writeOrder("ord-" + std::to_string(++n), s);
    // Taken in the order written, the count runs 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, so the wait for 6
    // ends with the tenth order and not on a passing value.
    ASSERT_TRUE(testsupport::spinUntil([&] { return badge(pos) == "6"; }, 10s)) << badge(pos).toStdString();
    // This overwrites the third order, so the count goes from 6 to 7 while the number of documents
    // stays at ten.
    writeOrder("ord-3", "pending");  // a completed order reopened elsewhere
    ASSERT_TRUE(testsupport::spinUntil([&] { return badge(pos) == "7"; }, 10s));
    grab(pos->findChild<QWidget*>("PosSideMenu"), "pos_page_side_menu");

    // Leaving the terminal ends only its own listener: the day's list keeps running.
    nav()->pop();
    // Deferred deletions are run here so that the popped terminal is really destroyed before the
    // next order is written; otherwise its own listener could still be alive to receive it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    writeOrder("ord-11", "pending");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // The badge went with the terminal, so the cubit is read instead. It must reach 11:
            // the ten orders, with the reopened one still counted once, plus the new one.
            const auto* loaded = holder<OrderCubit>().as<OrdersLoaded>();
            return loaded && loaded->orders.size() == 11;
        },
        10s));
}

TEST_F(PosPageTest, EntriesShowTheirPagesAndSettingsReturnsHome) {
    PosPage* pos = openTerminal(signIn());
    ASSERT_NE(pos, nullptr);
    struct Case {
        const char* entry;
        const char* page;
    };
    // "Inicio" is already selected when the terminal opens, so it comes last; that way each click
    // is a real change of page, and the last one proves the way back.
    for (const Case& c : std::vector<Case>{{"Menu", "PosMenuPage"},
                                           {"Ordenes", "OrdersPosPage"},
                                           {"Promos", "PromosPage"},
                                           {"Ajustes", "SettingsPos"},
                                           {"Inicio", "HomePosPage"}}) {
        pos->findChild<QAbstractButton*>(QString("PosMenuEntry_") + c.entry)->click();
        EXPECT_EQ(pos->selectedEntry(), c.entry);
        EXPECT_EQ(pos->currentPage()->objectName(), c.page);
    }
    pos->selectEntry("Ajustes");
    // The QPointer turns null when the widget is destroyed, which lets the test see the old page
    // go without touching freed memory.
    QPointer<QWidget> settings = pos->currentPage();
    settings->findChild<QAbstractButton*>("SettingsPosReturnButton")->click();
    EXPECT_EQ(pos->selectedEntry(), "Inicio");
    EXPECT_EQ(pos->currentPage()->objectName(), "HomePosPage");
    // The click is handled inside the page being replaced, so its deletion is left to the event
    // loop; it is forced here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings.isNull());  // each page is made anew and discarded

    // The settings' back control closes the terminal: the dashboard comes back.
    pos->selectEntry("Ajustes");
    auto* back = pos->currentPage()->findChild<QAbstractButton*>("SettingsPosBackButton");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return back->isVisible(); }));
    back->click();
    // A depth of 1 means that only the bottom route is left on the navigator.
    EXPECT_TRUE(testsupport::spinUntil([&] { return nav()->depth() == 1; }));
    EXPECT_EQ(findPos(), nullptr);
}

// Every page of the terminal at 800x600, 1280x720 and 1920x1080, with the demo's data: no text or button
// of its own cut off.
TEST_F(PosPageTest, EveryPageFitsEverySize) {
    PosPage* pos = openTerminal(signIn());
    ASSERT_NE(pos, nullptr);
    struct Case {
        const char* entry;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"Inicio", "home_pos_page"},
                                           {"Menu", "pos_menu_page"},
                                           {"Ordenes", "orders_pos_page"},
                                           {"Promos", "promos_page"},
                                           {"Ajustes", "settings_pos"}}) {
        // Names the entry in any failure reported from inside the size check, which is shared by
        // the five cases.
        SCOPED_TRACE(c.entry);
        pos->selectEntry(c.entry);
        testsupport::spinFor(300ms);  // the page's data
        testsupport::expectWholeAtEverySize(
            app.get(), [&] { return pos; }, QString("pos_page_") + c.name);
    }
}

TEST_F(PosPageTest, AUserWithoutARegisterGetsTheNoticeAndNothingStarts) {
    // The membership lists a debit terminal but no cash register, so the branch is known and the
    // register is not. It is stored before the sign-in so that the session starts from it.
    setDoc("user-memberships/EMP-0001_suc-centro", Map{{"id", "EMP-0001_suc-centro"},
                                                       {"employeeId", "EMP-0001"},
                                                       {"orgId", "org-demo"},
                                                       {"branchId", "suc-centro"},
                                                       {"roles", List{"cashier"}},
                                                       {"registers", Map{{"debit", List{"tarjeta-1"}}}},
                                                       {"assignedWarehouses", List{"alm-centro"}},
                                                       {"defaultBranch", true}});
    PosPage* pos = openTerminal(signIn());
    ASSERT_NE(pos, nullptr);
    EXPECT_FALSE(pos->started());
    // The cubit still being in its initial state shows that the orders were never asked for, not
    // merely that none came.
    EXPECT_TRUE(holder<OrderCubit>().is<OrdersInitial>());
    EXPECT_TRUE(waitSnack(PosPage::configurationNotice(std::string("suc-centro"), std::nullopt)));
    // The notice stays until "Cerrar"; the sales screen is still there.
    testsupport::spinFor(300ms);
    EXPECT_EQ(pos->currentPage()->objectName(), "HomePosPage");
    grab(app.get(), "pos_page_configuration_notice_1280x720");
    auto* host = viewkit::SnackBarHost::of(app.get());
    // The lookup has no name and takes the first button found in the notice, so the text check
    // below makes sure it is the closing one.
    auto* close = host->current()->findChild<QAbstractButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Cerrar");
    close->click();
    EXPECT_TRUE(testsupport::spinUntil([&] { return snackText().isEmpty(); }));
}

}  // namespace

// A small counter screen, 800x600 with the shell's side menu: the orders view with an order in each column,
// the menu's catalogue, and the request list right after a request is sent (its "No hay solicitudes
// disponibles") are whole, and the window keeps to the screen.
TEST_F(PosPageTest, ASmallScreenShowsOrdersMenuAndRequestsWhole) {
    PosPage* pos = openTerminal(signIn());
    ASSERT_NE(pos, nullptr);
    // The lines add up to the orders' total: 89 + 2 x 25 = 139.
    const List lines{Map{{"id", "prod-hamburguesa"}, {"name", "Hamburguesa clásica"}, {"price", 89.0}, {"quantity", 1}},
                     Map{{"id", "prod-refresco"}, {"name", "Refresco 600 ml"}, {"price", 25.0}, {"quantity", 2}}};
    auto order = [&](const std::string& id, const char* status, double paid, Map extra) {
        Map o{{"id", id},
              {"orderNumber", 40 + static_cast<int>(id.back() - '0')},
              {"orgId", "org-demo"},
              {"branchId", "suc-centro"},
              {"status", status},
              {"products", lines},
              {"total", 139.0},
              {"totalPaid", paid},
              {"change", 0.0},
              {"source", "POS"},
              {"printed", true},
              {"timestamp", cloud::Timestamp::now()}};
        // The extra fields are set last, so they can replace a base field as well as add one.
        for (const auto& [k, v] : extra) o.set(k, v);
        setDoc("orders/" + id, std::move(o));
    };
    // Against the total of 139, the three orders have 0, 50 and 139 paid. Only the last is paid in
    // full, which is why the wait below expects a paid count of "1".
    order("ord-1", "pending", 0, Map{{"tableOrCustomerName", "Mesa 12"}, {"notes", "Sin cebolla, extra salsa"}});
    order("ord-2", "finished", 50, Map{{"isTakeaway", true}});
    order("ord-3", "finished", 139, Map{{"clientId", "cli-sin-nombre"}});

    pos->selectEntry("Ordenes");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // The label is looked up again on each turn and tested for null first, since it may
            // not exist until the page has its data.
            return pos->currentPage()->findChild<QLabel*>("paidCount") &&
                   pos->currentPage()->findChild<QLabel*>("paidCount")->text() == "1";
        },
        10s));
    testsupport::spinFor(300ms);  // categories, contacts and the organisation
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return pos; }, "pos_page_orders_with_orders");

    pos->selectEntry("Menu");
    // This page is used to the end of the test, so no other entry may be selected from here on:
    // that would discard it along with the tile and the button found in it.
    QWidget* menu = pos->currentPage();
    MenuProductTile* burger = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (auto* t : menu->findChildren<MenuProductTile*>("MenuProductTile"))
            if (t->isVisible() && t->product().id == "prod-hamburguesa") burger = t;
        return burger != nullptr;
    }));
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return pos; }, "pos_page_menu_catalog");

    // With a selection, "Enviar Solicitud" joins the tabs: on the small screen it takes a row of its own.
    QTest::mouseClick(burger, Qt::LeftButton, {}, QPoint(burger->width() / 2, burger->height() / 3));
    menu->findChild<QAbstractButton*>("MenuTab_requests")->click();
    auto* send = menu->findChild<QAbstractButton*>("MenuSendRequest");
    ASSERT_TRUE(send && send->isVisible());
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return pos; }, "pos_page_menu_requests_selection");
    // The size check goes through several window sizes, so the small one is set explicitly and the
    // layout given time to settle before positions are read.
    app->resize(800, 600);
    testsupport::spinFor(100ms);
    const QRect tabs = menu->findChild<QWidget*>("MenuTab_receive")->geometry();
    EXPECT_GE(send->geometry().top(), tabs.bottom()) << "below the tabs";
    // QRect::right() is left + width - 1 on both sides, so the two are equal only when the button
    // touches the end of its parent's contents.
    EXPECT_EQ(send->geometry().right(), send->parentWidget()->contentsRect().right()) << "at the right end";
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(waitSnack("Solicitud de productos enviada correctamente", 10s));
    // The success notice alone does not show that the list has been redrawn, so the empty-list
    // label is awaited before the sizes are checked.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        auto* none = menu->findChild<QLabel*>("MenuRequestsNone");
        return none && none->isVisible();
    }));
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return pos; }, "pos_page_menu_requests_after_request");
}
