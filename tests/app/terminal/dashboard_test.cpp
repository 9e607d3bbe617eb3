// The dashboard on the local cloud: allowed branches, the branch switch (confirmed, refused), the side
// menu's two layouts and the sign-out.
#include "components/confirm_dialog.h"
#include "components/my_drawer.h"
#include "components/network_image.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/data/firebase_branch_inventory.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/cart_kiosk_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "support/clipping.h"
#include "support/taps.h"
#include "terminal_fixture.h"
#include "themes/app_style_sheet.h"
#include "viewkit/dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QWheelEvent>

#include <cstring>

using namespace terminaltest;
using cloud::List;
using cloud::Map;

namespace {

// Tests that need the extra branches call addBranches() before signIn(), then wait until the page
// lists three allowed branches: the demo's "suc-centro" and the two added ones with a membership.
class DashboardTest : public TerminalTest {
protected:
    // Two more branches of the demo organisation where the cashier holds a membership ("suc-norte" as
    // cashier with its own register, "suc-poniente" without the cashier role) and one without ("suc-sur").
    void addBranches() {
        const cloud::Timestamp now = cloud::Timestamp::now();
        auto branch = [&](const std::string& id, const std::string& name) {
            setDoc("branches/" + id,
                   Map{{"id", id}, {"orgId", "org-demo"}, {"name", name}, {"isOpen", true}, {"timestamp", now}});
        };
        branch("suc-norte", "Sucursal Norte");
        branch("suc-sur", "Sucursal Sur");
        branch("suc-poniente", "Sucursal Poniente");
        // The one register created here for "suc-norte"; later checks recognise the new branch's
        // registers by the id "caja-norte".
        setDoc("registers/caja-norte", Map{{"id", "caja-norte"},
                                           {"orgId", "org-demo"},
                                           {"branchId", "suc-norte"},
                                           {"description", "Caja Norte"},
                                           {"type", "cash"},
                                           {"isCash", true},
                                           {"createdAt", now},
                                           {"lastUpdated", now}});
        // A single inventory record for the new branch, so a reload that worked shows exactly one
        // entry, and its branchId tells it from the entries of the branch left behind.
        setDoc("branchInventory/suc-norte_prod-refresco", Map{{"id", "suc-norte_prod-refresco"},
                                                              {"branchId", "suc-norte"},
                                                              {"productId", "prod-refresco"},
                                                              {"categoryId", "cat-bebidas"},
                                                              {"active", true},
                                                              {"price", 27.0},
                                                              {"updatedAt", now}});
        // The document id joins employee and branch, as in "EMP-0001_suc-norte". The settings test
        // updates that same path later, so the two must keep the same form.
        auto membership = [&](const std::string& branchId, List roles, Map registers) {
            setDoc("user-memberships/EMP-0001_" + branchId, Map{{"id", "EMP-0001_" + branchId},
                                                                {"employeeId", "EMP-0001"},
                                                                {"orgId", "org-demo"},
                                                                {"branchId", branchId},
                                                                {"roles", roles},
                                                                {"registers", registers},
                                                                {"assignedWarehouses", List{"alm-centro"}},
                                                                {"defaultBranch", false}});
        };
        membership("suc-norte", List{"cashier"}, Map{{"cash", "caja-norte"}});
        // Without the cashier role the branch still counts among the allowed ones, but switching
        // to it is refused. "suc-sur" gets no membership at all and is therefore not even listed.
        membership("suc-poniente", List{"viewer"}, Map{{"cash", "caja-1"}});
    }

    // Returns the last of the open dialogs, or null when none appeared in time. The pointer is set
    // anew at each look, so a dialog that has closed meanwhile is not handed out. One that is
    // still open from an earlier step would satisfy the wait at once, so callers use it where no
    // other dialog is pending.
    QDialog* waitDialog() {
        QDialog* d = nullptr;
        testsupport::spinUntil([&] {
            const auto open = viewkit::openDialogs();
            d = open.isEmpty() ? nullptr : open.back();
            return d != nullptr;
        });
        return d;
    }

    // A product to put in the cart, which is what makes a branch switch ask first. Its price of 25
    // is set here by hand and does not come from the 27 in the "suc-norte" inventory.
    Product refresco() {
        Product p;
        p.id = "prod-refresco";
        p.name = "Refresco 600 ml";
        p.price = 25;
        return p;
    }
};

TEST_F(DashboardTest, ListsTheAllowedBranchesAndGreetsTheCashier) {
    addBranches();
    DashboardPage* page = signIn();
    ASSERT_NE(page, nullptr);
    // The branches arrive after the page is there, so their number is awaited before their ids are
    // read.
    ASSERT_TRUE(testsupport::spinUntil([&] { return page->allowedBranches().size() == 3; }));
    std::vector<std::string> ids;
    for (const auto& b : page->allowedBranches()) ids.push_back(b.id);
    // Sorted because the test is about which branches are allowed, not the order in which they
    // arrive.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"suc-centro", "suc-norte", "suc-poniente"}));
    auto* combo = page->findChild<QComboBox*>("DashboardBranchCombo");
    ASSERT_NE(combo, nullptr);
    // The combo's data holds the branch id, while its text is for the cashier; the checks go by
    // the id.
    EXPECT_EQ(combo->currentData().toString(), "suc-centro");
    EXPECT_EQ(page->findChild<QLabel*>("DashboardTitle")->text(), "Panel Principal - Ana");
    EXPECT_EQ(page->findChild<QLabel*>("DashboardWelcome")->text(), "Bienvenido, Ana");
    ASSERT_TRUE(testsupport::spinUntil([&] {
        auto* org = page->findChild<QLabel*>("DashboardOrganization");
        return org && org->text() == "Organización: Corvane Demo";
    }));
    ASSERT_TRUE(testsupport::spinUntil([&] {
        auto* b = page->findChild<QLabel*>("DrawerBranchName");
        return b && b->text() == "Sucursal Centro";
    }));
    // Holds as soon as one of the two kiosk controls is disabled; it does not ask that both are.
    EXPECT_FALSE(page->findChild<QAbstractButton*>("DashboardCardKiosko")->isEnabled() &&
                 page->findChild<QAbstractButton*>("DrawerTileKiosko")->isEnabled());
    grab(app.get(), "dashboard_page_1280x720");
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return page; }, "dashboard_page");

    // A signed-in start opens on the dashboard with the first views' rules alone: it looks the same.
    QApplication::processEvents();
    // The style sheet belongs to the whole application, so the page is grabbed under one, then
    // under the other, with the events run in between so that the new rules are applied before the
    // second grab. The full sheet is put back before the comparison, which is pixel by pixel, so
    // that what runs next has it again.
    const QImage whole = page->grab().toImage();
    qApp->setStyleSheet(firstViewsStyleSheet());
    QApplication::processEvents();
    const QImage first = page->grab().toImage();
    qApp->setStyleSheet(appStyleSheet());
    EXPECT_EQ(whole, first);
}

TEST_F(DashboardTest, ConfirmedSwitchReloadsTheNewBranchsData) {
    addBranches();
    DashboardPage* page = signIn();
    ASSERT_TRUE(testsupport::spinUntil([&] { return page->allowedBranches().size() == 3; }));
    // The cart needs a line here: with an empty cart the switch would go ahead without a question.
    auto& cart = holder<CartCubit>();
    cart.addToCart(refresco(), {});

    // "Cancelar" keeps branch and cart.
    auto first = page->onBranchChanged("suc-norte");
    // The task is kept without awaiting it, because it is itself waiting for the dialog's answer.
    // Awaited before the click, it would have nothing to end it.
    QDialog* dialog = waitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("ConfirmDialogText")->text(),
              "¿Deseas cambiar de sucursal? Los productos en el carrito se desestimarán.");
    grab(dialog, "dashboard_page_switch_confirmation");
    dialog->findChild<QAbstractButton*>("ConfirmDialogCancel")->click();
    testsupport::await(std::move(first));
    EXPECT_EQ(auth().currentUser()->branchId, "suc-centro");
    // The line added above is still there, so the cart is not emptied before the cashier has
    // agreed.
    EXPECT_EQ(cart.state().items.size(), 1u);

    auto second = page->onBranchChanged("suc-norte");
    dialog = waitDialog();
    ASSERT_NE(dialog, nullptr);
    // The switch may end between two looks under load, so the selector's disabling is recorded as it
    // happens rather than polled.
    struct DisabledWhileSwitching : QObject {
        DashboardPage* page;
        bool seen = false;
        explicit DisabledWhileSwitching(DashboardPage* p) : page(p) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            // The selector is drawn anew on each change, so every branch combo is watched.
            if (e->type() == QEvent::EnabledChange && o->objectName() == "DashboardBranchCombo" &&
                !static_cast<QWidget*>(o)->isEnabled() && page->isSwitching())
                seen = true;
            // The filter only looks on. Returning true would swallow the event, and the selector
            // would not react to being disabled.
            return false;
        }
    } watch(page);
    // Installed on the application, the filter sees the events of every widget, including a
    // selector made during the switch. It goes in just before the click, so nothing that happened
    // earlier can set `seen`.
    qApp->installEventFilter(&watch);
    dialog->findChild<QAbstractButton*>("ConfirmDialogAccept")->click();
    testsupport::await(std::move(second));
    // Taken off before the results are checked; from here on later changes no longer count.
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.seen);
    EXPECT_FALSE(page->isSwitching());
    EXPECT_EQ(auth().currentUser()->branchId, "suc-norte");
    EXPECT_TRUE(cart.state().items.empty());
    EXPECT_EQ(holder<BranchCubit>().subscribedId(), "suc-norte");
    // as<>() gives null when the holder is in some other state, hence the assertion before the
    // list is read. Exactly one entry means that the former branch's inventory was replaced and
    // not added to.
    const auto* inventory = holder<BranchInventoryCubit>().as<BranchInventoryLoaded>();
    ASSERT_NE(inventory, nullptr);
    ASSERT_EQ(inventory->inventory.size(), 1u);
    EXPECT_EQ(inventory->inventory.front().branchId, "suc-norte");
    EXPECT_TRUE(holder<CategoryCubit>().is<CategoriesLoaded>());
    const auto* registers = holder<CajaCubit>().as<CajaLoaded>();
    ASSERT_NE(registers, nullptr);
    EXPECT_EQ(registers->cajas.front().id, "caja-norte");
    // The state holders are checked as soon as the task has ended, but the drawer's label may
    // follow a little later and is polled.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        auto* b = page->findChild<QLabel*>("DrawerBranchName");
        return b && b->text() == "Sucursal Norte";
    }));
    // The selector is looked up again and not kept from before the switch, since it is drawn anew
    // on each change.
    EXPECT_EQ(page->findChild<QComboBox*>("DashboardBranchCombo")->currentData().toString(), "suc-norte");
}

// Only a deliberate choice from the open list switches the branch: a wheel notch or an arrow key over the
// closed selector (the page scrolls under the pointer) never does, and after "Cancelar" the selector
// shows the session's branch again.
TEST_F(DashboardTest, OnlyAChoiceFromTheOpenListSwitchesAndTheSelectorShowsTheSessionsBranch) {
    addBranches();
    DashboardPage* page = signIn();
    ASSERT_TRUE(testsupport::spinUntil([&] { return page->allowedBranches().size() == 3; }));
    auto& cart = holder<CartCubit>();
    // Looks the selector up at each call, because a pointer kept across a switch could point at
    // one that has been replaced.
    auto combo = [&] { return page->findChild<QComboBox*>("DashboardBranchCombo"); };
    // The two choosing gestures do the same in the list and differ only in the answer to the
    // question. With an empty cart there is no question, so both end in the new branch.
    enum class Gesture { Wheel, ArrowKey, ChooseThenCancel, ChooseThenConfirm };
    struct Case {
        Gesture gesture;
        // Whether the cart holds a product before the gesture, which decides whether a choice from
        // the list is followed by the question.
        bool lines;
        const char* branchAfter;
    };
    // Every gesture once with an empty cart and once with a line in it.
    const std::vector<Case> cases = {
        {Gesture::Wheel, false, "suc-centro"},           {Gesture::Wheel, true, "suc-centro"},
        {Gesture::ArrowKey, false, "suc-centro"},        {Gesture::ArrowKey, true, "suc-centro"},
        {Gesture::ChooseThenCancel, false, "suc-norte"},  // an empty cart asks nothing
        {Gesture::ChooseThenCancel, true, "suc-centro"}, {Gesture::ChooseThenConfirm, false, "suc-norte"},
        {Gesture::ChooseThenConfirm, true, "suc-norte"},
    };
    for (const Case& c : cases) {
        // The gesture appears as its number in the enum: "2 with lines" is ChooseThenCancel with a
        // product in the cart.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.gesture)) + (c.lines ? " with lines" : " empty cart"));
        // All cases share one page and one session, so a case that ended in "suc-norte" is undone
        // before the next one starts.
        if (auth().currentUser()->branchId != "suc-centro") testsupport::await(page->switchBranch("suc-centro", false));
        ASSERT_EQ(auth().currentUser()->branchId, "suc-centro");
        // Emptied after the way back to "suc-centro", so each case starts with exactly the lines
        // it names: none, or one.
        cart.clearCart();
        if (c.lines) cart.addToCart(refresco(), {});
        QComboBox* box = combo();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->currentData().toString(), "suc-centro");
        box->setFocus();
        switch (c.gesture) {
            case Gesture::Wheel:
                // One notch down and two up, so the selector is pushed both ways wherever its
                // current entry stands in the list.
                for (int delta : {-120, 120, 120}) {
                    const QPointF at(box->width() / 2.0, box->height() / 2.0);
                    QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(box, &wheel);
                }
                break;
            case Gesture::ArrowKey:
                // These go to the closed selector, where a plain combo box would change its entry
                // without ever opening the list.
                for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End})
                    QTest::keyClick(box, key);
                QTest::keyClick(box, Qt::Key_N);  // typing a branch's first letter
                break;
            case Gesture::ChooseThenCancel:
            case Gesture::ChooseThenConfirm: {
                // Space opens the list; the cashier moves to "Sucursal Norte" and presses Enter.
                QTest::keyClick(box, Qt::Key_Space);
                // Makes sure that the list really opened; otherwise the Enter below would not be a
                // choice from it.
                ASSERT_TRUE(box->view()->isVisible());
                // Moving to the entry only highlights it; the Enter sent to the list is what makes
                // the choice. The row is found by the branch id, so the order of the entries does
                // not matter.
                box->view()->setCurrentIndex(box->model()->index(box->findData("suc-norte"), 0));
                QTest::keyClick(box->view(), Qt::Key_Return);
                break;
            }
        }
        // Gives anything the gesture queued the chance to run. A gesture that must not switch
        // expects the branch that is already current, so the wait further down may end at once and
        // could not catch a late switch by itself.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // True for two of the eight cases: a choice from the list, cancelled or confirmed, with a
        // product in the cart.
        const bool asks =
            c.lines && (c.gesture == Gesture::ChooseThenCancel || c.gesture == Gesture::ChooseThenConfirm);
        if (asks) {
            // The question just asked (the previous one may still be on its way out).
            QDialog* dialog = nullptr;
            // Hidden dialogs and those without an accept button are passed over; if several fit,
            // the last one in the list is answered.
            ASSERT_TRUE(testsupport::spinUntil([&] {
                for (QDialog* d : viewkit::openDialogs())
                    if (d->isVisible() && d->findChild<QAbstractButton*>("ConfirmDialogAccept")) dialog = d;
                return dialog != nullptr;
            }));
            dialog
                ->findChild<QAbstractButton*>(c.gesture == Gesture::ChooseThenCancel ? "ConfirmDialogCancel"
                                                                                     : "ConfirmDialogAccept")
                ->click();
        } else {
            // Looks at visibility and not at an empty list, because an answered dialog may stay in
            // the list for a while after it has been hidden.
            for (QDialog* d : viewkit::openDialogs()) EXPECT_FALSE(d->isVisible()) << "no question for this";
        }
        const std::string expected = c.branchAfter;
        // The answer reaches the switch on a later turn: wait for the branch expected, then a settled page.
        testsupport::spinUntil([&] { return auth().currentUser()->branchId == expected && !page->isSwitching(); }, 5s);
        EXPECT_EQ(auth().currentUser()->branchId, expected);
        // Asked again as an assertion: the wait before it does not stop the test when its time
        // runs out, and the next case needs a page that is not switching.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !page->isSwitching(); }));
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return combo() && combo()->currentData().toString() == QString::fromStdString(expected);
        })) << combo()->currentData().toString().toStdString();
        // The line survives only when there was one and the branch stayed: Wheel with lines
        // expects 1, ChooseThenConfirm with lines expects 0 because the switch empties the cart.
        EXPECT_EQ(cart.state().items.size(), c.lines && expected == "suc-centro" ? 1u : 0u);
        // Closes whatever is still showing, so that the next case's check for visible dialogs does
        // not trip over this one's.
        for (QDialog* d : viewkit::openDialogs())
            if (d->isVisible()) d->reject();
    }
}

// Two refusals with different causes: no membership for the branch at all, and a membership that
// lacks the cashier role. In both the session, the subscribed branch and the page's switching
// state have to be as they were before.
TEST_F(DashboardTest, SwitchesWithoutTheRightMembershipAreRefusedWithNothingChanged) {
    addBranches();
    DashboardPage* page = signIn();
    ASSERT_TRUE(testsupport::spinUntil([&] { return page->allowedBranches().size() == 3; }));
    struct Case {
        const char* branch;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"suc-sur", "No se pudo cambiar de sucursal: Bad state: No tienes una membresía asignada para esta sucursal."},
        {"suc-poniente", "No se pudo cambiar de sucursal: Bad state: No se pudo cambiar la sucursal activa."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch);
        // Removes the notice of the previous case, so that the text awaited below can only come
        // from this one.
        viewkit::SnackBarHost::of(app.get())->clear();
        // Calls the switch directly and not through the selector, because "suc-sur" is not among
        // the branches offered there.
        testsupport::await(page->switchBranch(c.branch, true));
        EXPECT_TRUE(waitSnack(c.notice)) << snackText().toStdString();
        EXPECT_EQ(auth().currentUser()->branchId, "suc-centro");
        EXPECT_EQ(holder<BranchCubit>().subscribedId(), "suc-centro");
        // A refused switch has to end the switching state just as a completed one does.
        EXPECT_FALSE(page->isSwitching());
    }
    // The branch already current, or an empty id, only logs.
    testsupport::await(page->switchBranch("suc-centro", true));
    testsupport::await(page->onBranchChanged(""));
    EXPECT_EQ(auth().currentUser()->branchId, "suc-centro");
}

// Checks the two sides of the limit: at 799 pixels the permanent menu is hidden and the button
// opens an overlay, at 800 it is back.
TEST_F(DashboardTest, SideMenuIsPermanentFrom800AndADrawerBelow) {
    DashboardPage* page = signIn();
    ASSERT_NE(page, nullptr);
    auto* permanent = page->findChild<QWidget*>("DashboardPermanentMenu");
    ASSERT_NE(permanent, nullptr);
    EXPECT_TRUE(testsupport::spinUntil([&] { return permanent->isVisible(); }));

    app->resize(799, 720);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !permanent->isVisible(); }));
    page->findChild<QAbstractButton*>("DashboardMenuButton")->click();
    // The overlay is expected as soon as click() returns, without a wait, and it is gone in the
    // same way after the tile is pressed below.
    ASSERT_NE(page->menuOverlay(), nullptr);
    EXPECT_TRUE(page->menuOverlay()->findChild<MyDrawer*>("MyDrawer")->isVisible());
    grab(app.get(), "dashboard_page_799x720_menu");
    // "I N I C I O " closes the menu and changes nothing else.
    page->menuOverlay()->findChild<QAbstractButton*>("DrawerTileInicio")->click();
    EXPECT_EQ(page->menuOverlay(), nullptr);
    // A depth of 1 is the dashboard alone; a view opened over it makes 2.
    EXPECT_EQ(nav()->depth(), 1);

    app->resize(800, 720);
    ASSERT_TRUE(testsupport::spinUntil([&] { return permanent->isVisible(); }));
    // In the wide layout "P O S" opens the terminal over the dashboard.
    permanent->findChild<QAbstractButton*>("DrawerTilePos")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return findPos() != nullptr; }));
    EXPECT_EQ(nav()->depth(), 2);
    // Back to the dashboard alone, so that the depths checked for the settings start from 1 again.
    nav()->pop();

    // "A J U S T E S" opens the settings; the title bar's back control closes them (the dashboard again),
    // and "Volver al Inicio" puts the terminal in their place.
    permanent->findChild<QAbstractButton*>("DrawerTileAjustes")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav()->top() && nav()->top()->objectName() == "SettingsPos"; }));
    auto* back = nav()->top()->findChild<QAbstractButton*>("SettingsPosBackButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return back->isVisible(); }));
    back->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav()->depth() == 1; }));
    permanent->findChild<QAbstractButton*>("DrawerTileAjustes")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav()->top() && nav()->top()->objectName() == "SettingsPos"; }));
    // The terminal takes the place of the settings, so the depth stays at 2; pushed on top of them
    // it would make 3.
    nav()->top()->findChild<QAbstractButton*>("SettingsPosReturnButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return findPos() != nullptr; }));
    EXPECT_EQ(nav()->depth(), 2);
}

// Neither a port of this machine where no picture is expected nor a local text file yields a logo,
// and both have to end in the same state: failed, no picture, the store icon instead.
TEST_F(DashboardTest, AnUnreachableLogoShowsTheStoreIcon) {
    for (const char* address : {"http://127.0.0.1:9/logo.png", "file:///etc/hostname"}) {
        SCOPED_TRACE(address);
        updateDoc("organizations/org-demo", Map{{"logoUrl", address}});
        // The first round has no application yet. The second signs out and drops the old one, so
        // that the dashboard is built again and loads the new address.
        if (app) {
            testsupport::await(auth().logout());
            app.reset();
        }
        DashboardPage* page = signIn();
        ASSERT_NE(page, nullptr);
        NetworkImage* logo = nullptr;
        // The logo is looked up at every look, as it may not exist yet or may be replaced while
        // the menu fills. The wait is set by hand to leave a failing load time to give up.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                logo = page->findChild<QWidget*>("DashboardPermanentMenu")->findChild<NetworkImage*>("DrawerLogo");
                return logo && logo->failed();
            },
            10s));
        EXPECT_FALSE(logo->hasPicture());
        // isVisibleTo() asks whether the icon would show whenever the logo does, so the answer
        // does not depend on the widgets around it.
        EXPECT_TRUE(logo->findChild<QWidget*>("DrawerStoreIcon")->isVisibleTo(logo));
    }
}

// Both sign-outs, from the side menu and from the settings page, empty the sale cart and the kiosk cart
// (a new empty kiosk cart is published, made first when nothing had used it) before the session ends.
// The branch's inventory, read only once the test lets it: a branch switch that waits there.
class HeldInventory : public FirebaseBranchInventoryRepo {
public:
    using FirebaseBranchInventoryRepo::FirebaseBranchInventoryRepo;
    // Reads stay suspended until the test completes this, which lets it remove the page at a known
    // point in the middle of the switch.
    std::shared_ptr<viewkit::Completer<bool>> gate = std::make_shared<viewkit::Completer<bool>>();
    // Raised before the wait, so the test can tell that a read has arrived at the gate while it is
    // still held there.
    int reads = 0;
    QCoro::Task<std::vector<BranchInventory>> fetchBranchInventory(std::string branchId) override {
        ++reads;
        // The coroutine keeps its own share of the gate, so the completer lives as long as a read
        // is suspended on it.
        auto held = gate;
        co_await held->future();
        co_return co_await FirebaseBranchInventoryRepo::fetchBranchInventory(std::move(branchId));
    }
};

// A page may go (the cashier leaves, the session ends) while its branch switch reloads the branch's data.
// The switch still ends, with the register of the new branch loaded, and touches nothing of the page: the
// page's memory is overwritten as soon as it is gone, as a freed block may be.
TEST_F(DashboardTest, APageGoneDuringItsSwitchLeavesTheSwitchToEndWithoutTouchingIt) {
    addBranches();
    makeApp();
    HeldInventory inventory(cloud_->firestore());
    // Provided before signIn(), so that the inventory holder is made over the held repository and
    // not over the usual one.
    app->scope().provide<BranchInventoryCubit>(
        [&](AppScope&) { return std::make_unique<BranchInventoryCubit>(inventory); });
    ASSERT_NE(signIn(), nullptr);

    // The page is built in a buffer the test owns. After its destructor has run the memory still
    // belongs to the test and may be overwritten, which would not be allowed with a block given
    // back to the heap.
    alignas(DashboardPage) std::byte storage[sizeof(DashboardPage)];
    auto* page = new (storage) DashboardPage;
    page->resize(1280, 720);
    page->show();
    // This is a second page beside the one signIn() returned, so it has to mount and load its own
    // branches before it can switch.
    ASSERT_TRUE(testsupport::spinUntil([&] { return page->isMounted() && page->allowedBranches().size() == 3; }));
    // Not awaited yet: the switch stops at the inventory gate, and the page has to go while it is
    // held there.
    auto task = page->switchBranch("suc-norte", false);
    ASSERT_TRUE(testsupport::spinUntil([&] { return inventory.reads > 0; }));
    page->~DashboardPage();
    // Fills the old page with a pattern, so that a switch still reading from it would meet
    // nonsense and not the values left behind, which might happen to work.
    std::memset(storage, 0xA5, sizeof storage);

    // Lets the held read go on, and with it the rest of the switch, now without its page.
    inventory.gate->complete(true);
    testsupport::await(std::move(task));
    EXPECT_EQ(auth().currentUser()->branchId, "suc-norte");
    // The registers may arrive after the task has ended, so they are polled; the check for an
    // empty list comes before front().
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto* registers = holder<CajaCubit>().as<CajaLoaded>();
        return registers && !registers->cajas.empty() && registers->cajas.front().id == "caja-norte";
    }));
}

// After a branch switch the settings offer the new branch's warehouse and registers by their names, every
// register its membership lists, never the previous branch's names or ids.
TEST_F(DashboardTest, SettingsAfterASwitchNameTheNewBranchsWarehouseAndRegisters) {
    addBranches();
    const cloud::Timestamp now = cloud::Timestamp::now();
    // All the records of the new branch are completed before signIn(), so nothing the settings
    // show depends on a change arriving late.
    updateDoc("branches/suc-norte", Map{{"defaultWarehouseId", "alm-norte"}, {"defaultRegisterId", "caja-norte"}});
    setDoc("warehouses/alm-norte", Map{{"id", "alm-norte"}, {"branchId", "suc-norte"}, {"name", "Almacén Norte"}});
    const std::pair<const char*, const char*> registers[] = {{"caja-norte-2", "Caja Norte 2"},
                                                             {"tarjeta-norte", "Tarjeta Norte"},
                                                             {"transfer-norte", "Transferencias Norte"}};
    // Unlike "caja-norte", these registers carry no type of their own; the membership below names
    // the payment method each one belongs to.
    for (const auto& [id, name] : registers)
        setDoc(std::string("registers/") + id, Map{{"id", id},
                                                   {"orgId", "org-demo"},
                                                   {"branchId", "suc-norte"},
                                                   {"description", name},
                                                   {"createdAt", now},
                                                   {"lastUpdated", now}});
    // Here "cash" becomes a list of two ids where addBranches() wrote a single one, so the
    // settings have to offer both.
    updateDoc("user-memberships/EMP-0001_suc-norte", Map{{"registers", Map{{"cash", List{"caja-norte", "caja-norte-2"}},
                                                                           {"debit", List{"tarjeta-norte"}},
                                                                           {"transfer", List{"transfer-norte"}}}},
                                                         {"assignedWarehouses", List{"alm-norte"}}});
    DashboardPage* page = signIn();
    ASSERT_TRUE(testsupport::spinUntil([&] { return page->allowedBranches().size() == 3; }));
    testsupport::await(page->onBranchChanged("suc-norte"));  // an empty cart: no question
    ASSERT_EQ(auth().currentUser()->branchId, "suc-norte");

    page->findChild<QWidget*>("DashboardPermanentMenu")->findChild<QAbstractButton*>("DrawerTileAjustes")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav()->top() && nav()->top()->objectName() == "SettingsPos"; }));
    QWidget* settings = nav()->top();
    // A combo that is not found gives an empty list, so the comparison fails with a readable
    // difference and not with a crash.
    auto entries = [&](const char* combo) {
        QStringList out;
        auto* c = settings->findChild<QComboBox*>(combo);
        for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    // The whole list is compared, here and below, so a name or id left over from "suc-centro"
    // would fail the test as surely as a missing entry.
    EXPECT_EQ(entries("warehouseCombo"), QStringList{"Almacén Norte"});
    EXPECT_EQ(entries("cashCombo"), (QStringList{"Caja Norte", "Caja Norte 2"}));
    EXPECT_EQ(entries("debitCombo"), QStringList{"Tarjeta Norte"});
    EXPECT_EQ(entries("transferCombo"), QStringList{"Transferencias Norte"});
    // "Caja Norte" is the branch's default register and also the first entry of the list.
    EXPECT_EQ(settings->findChild<QComboBox*>("cashCombo")->currentText(), "Caja Norte");
    grab(app.get(), "settings_pos_after_branch_switch");
}

// After either sign-out the first tap into "Email" takes the address typed next: the tap and the keys go as
// the window system sends them (to the window, the keys to whatever has the focus there).
TEST_F(DashboardTest, AfterEitherSignOutTheFirstTapIntoEmailTakesTheTypedAddress) {
    // The widget of that name a finger can reach now (laid out and shown), in the window or in a dialog.
    auto shown = [&](const QString& name) {
        QWidget* found = nullptr;
        // Dialogs are searched as well as the window, since they need not be among its children.
        // The centre must lie in the visible region: a tile scrolled out of its area can count as
        // visible although no finger could reach it. When time runs out the result is null.
        testsupport::spinUntil([&] {
            QList<QWidget*> all = app->findChildren<QWidget*>(name);
            for (QDialog* d : viewkit::openDialogs()) all += d->findChildren<QWidget*>(name);
            for (QWidget* w : all)
                if (w->isVisible() && w->visibleRegion().contains(w->rect().center())) found = w;
            return found != nullptr;
        });
        return found;
    };
    // The assertion leaves only this lambda: for a missing widget the failure is recorded and the
    // tap skipped, but the test itself goes on.
    auto tapOn = [](QWidget* w) {
        ASSERT_NE(w, nullptr);
        testsupport::tapAt(w);
    };
    for (bool fromSettings : {false, true}) {
        SCOPED_TRACE(fromSettings ? "settings" : "side menu");
        if (app) {
            testsupport::await(auth().logout());
            app.reset();
        }
        makeApp();
        ASSERT_NE(signIn(), nullptr);
        if (fromSettings) {
            tapOn(shown("DrawerTileAjustes"));
            ASSERT_TRUE(
                testsupport::spinUntil([&] { return nav()->top() && nav()->top()->objectName() == "SettingsPos"; }));
            QWidget* tile = nav()->top()->findChild<QAbstractButton*>("logoutTile");
            // Without this the tile may lie below the visible part of the page, and shown() would
            // wait for it in vain.
            nav()->top()->findChild<QScrollArea*>()->ensureWidgetVisible(tile);
            tapOn(shown("logoutTile"));
            tapOn(shown("ConfirmDialogAccept"));
        } else {
            tapOn(shown("DrawerTileLogout"));
        }
        QWidget* field = shown("LoginEmailField");
        ASSERT_NE(field, nullptr);
        // The named widget is the frame around the input; the line edit that takes the text is
        // inside it.
        auto* email = field->findChild<QLineEdit*>();
        testsupport::spinFor(300ms);  // the cashier looks before tapping
        tapOn(email);
        // Sent to the window, the keys reach the line edit only if the tap gave it the focus. Sent
        // to the line edit itself, they would arrive either way and prove nothing.
        for (const char c : std::string("cajero@corvane.test")) QTest::keyClick(app->windowHandle(), c);
        EXPECT_EQ(email->text(), "cajero@corvane.test");
        EXPECT_TRUE(email->hasFocus());
        grab(app.get(), fromSettings ? "auth_page_after_settings_sign_out" : "auth_page_after_menu_sign_out");
    }
}

// Four rounds: each sign-out, once with a kiosk cart that already exists and once without. Every
// round starts with a new application, so no cart is carried over.
TEST_F(DashboardTest, BothSignOutsEmptyTheCartAndTheKioskCart) {
    for (bool fromSettings : {false, true}) {
        for (bool kioskUsedBefore : {false, true}) {
            SCOPED_TRACE(std::string(fromSettings ? "settings" : "side menu") +
                         (kioskUsedBefore ? ", kiosk used" : ""));
            if (app) {
                testsupport::await(auth().logout());
                app.reset();
            }
            makeApp();
            // Every kiosk cart the scope makes is watched from its birth.
            int kioskStates = 0;
            // Holds the subscriptions for the whole round, so the counting goes on through the
            // sign-out.
            std::vector<viewkit::Subscription> watching;
            app->scope().provide<CartKioskCubit>([&](AppScope&) {
                auto made = std::make_unique<CartKioskCubit>();
                watching.push_back(made->listen([&](const auto&) { ++kioskStates; }));
                return made;
            });
            DashboardPage* page = signIn();
            ASSERT_NE(page, nullptr);
            // Asking for the holder is enough to have it made; nothing is put into it.
            if (kioskUsedBefore) holder<CartKioskCubit>();
            holder<CartCubit>().addToCart(refresco(), {});
            auto* menu = page->findChild<QWidget*>("DashboardPermanentMenu");
            if (fromSettings) {
                menu->findChild<QAbstractButton*>("DrawerTileAjustes")->click();
                ASSERT_TRUE(testsupport::spinUntil(
                    [&] { return nav()->top() && nav()->top()->objectName() == "SettingsPos"; }));
                nav()->top()->findChild<QAbstractButton*>("logoutTile")->click();
                QDialog* dialog = waitDialog();
                ASSERT_NE(dialog, nullptr);
                dialog->findChild<QAbstractButton*>("ConfirmDialogAccept")->click();
            } else {
                menu->findChild<QAbstractButton*>("DrawerTileLogout")->click();
            }
            // The carts are emptied before the session ends, so once this state is seen they can
            // be checked without another wait.
            ASSERT_TRUE(
                testsupport::spinUntil([&] { return std::holds_alternative<Unauthenticated>(auth().state()); }));
            EXPECT_TRUE(holder<CartCubit>().state().items.empty());
            // find() only looks, so in the rounds without earlier use it shows that the sign-out
            // itself had the kiosk cart made.
            EXPECT_NE(app->scope().find<CartKioskCubit>(), nullptr);
            // One published state in all four rounds: 0 would mean the kiosk cart was left alone,
            // 2 that it was emptied twice.
            EXPECT_EQ(kioskStates, 1);
            ASSERT_TRUE(testsupport::spinUntil([&] { return app->findChild<QWidget*>("AuthPage") != nullptr; }));
        }
    }
}

}  // namespace
