// The sales screen's frame on the local cloud: header, summary, cart line operations through the real
// widgets, the branch closed from another terminal, the cash-limit alert, the customer picker, the clock.
#include "components/model_widget_list.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/contacts/presentation/pages/select_contact_page.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/grid/product_grid.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "features/pos/presentation/widgets/branch_status_button.h"
#include "features/pos/presentation/widgets/live_clock.h"
#include "features/pos/presentation/widgets/order_pos_item.h"
#include "features/pos/presentation/widgets/pos_header.h"
#include "home_pos_fixture.h"
#include "support/clipping.h"
#include "support/taps.h"
#include "viewkit/completer.h"
#include "viewkit/dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

using namespace terminaltest;
using namespace homepostest;
using cloud::List;
using cloud::Map;

namespace {

// These are static rules and bare widgets, tested without the app, sign-in or cloud.
TEST(HomePosRules, HeaderChipsSplitAtEverySeparator) {
    using P = std::pair<QString, QString>;
    EXPECT_EQ(PosHeader::locationChips("Sucursal: Centro | Caja: Caja 1"), P("Centro", "Caja 1"));
    // The pieces are taken by position. Three pieces come out here, and the second one, "B", fills
    // the register chip although it has no "Caja: " in front.
    EXPECT_EQ(PosHeader::locationChips("Sucursal: A | B | Caja: C"), P("A", "B"));
    // An empty branch name keeps its place as an empty chip, so the register does not slide into
    // the first position.
    EXPECT_EQ(PosHeader::locationChips("Sucursal:  | Caja: X"), P("", "X"));
    // The limit is inclusive: 600 is the first wide width.
    EXPECT_FALSE(PosHeader::wideScreen(599));
    EXPECT_TRUE(PosHeader::wideScreen(600));
    PosHeader header("Hola Ana!", "Sucursal: Centro | Caja: Caja 1", nullptr);
    header.resize(300, 120);
    // The narrow layout is set by hand here. Events must then be processed once after show(),
    // because the y positions compared below are only meaningful when the layout has run.
    header.setWide(false);
    header.show();
    QCoreApplication::processEvents();
    // Stacked: the chips stand below the title.
    EXPECT_GT(header.findChild<QWidget*>("PosHeaderChips")->y(),
              header.findChild<QWidget*>("PosHeaderTitle")->y() + 10);
    // The clock uses 24 hours and pads each part to two digits, so 9:05:03 and 21:05:03 cannot be
    // confused.
    EXPECT_EQ(LiveClock::textFor(QDateTime(QDate(2025, 3, 1), QTime(9, 5, 3))), "Hora actual: 09:05:03");
    EXPECT_EQ(LiveClock::textFor(QDateTime(QDate(2025, 3, 1), QTime(21, 5, 3))), "Hora actual: 21:05:03");
}

// A press on a locked button is lost, not kept for later: after unlocking, the count goes from 0
// to 1 with the second click alone.
TEST(HomePosRules, ALockedActionButtonDropsPresses) {
    int pressed = 0;
    ActionButton b({.icon = IconKind::Money, .label = "Pagar", .onPressed = [&] { ++pressed; }, .isLocked = true});
    b.resize(96, 64);
    b.click();
    EXPECT_EQ(pressed, 0);
    b.setLocked(false);
    b.click();
    EXPECT_EQ(pressed, 1);
    // The colours follow the state, so the background is read while the button is unlocked and
    // inactive, and the text colour only after setActive(true).
    EXPECT_EQ(b.background(), QColor(0xFF, 0xC1, 0x07));
    b.setActive(true);
    EXPECT_EQ(b.foreground(), QColor(Qt::white));
}

// The gate keeps the handler suspended at co_await for as long as the test wants, so the second
// click surely lands while the first write is still running. The gate and the counter are declared
// before the button because the handler refers to them and they must outlive it.
TEST(HomePosRules, ASecondPressWhileTheBranchIsBeingWrittenDoesNothing) {
    auto gate = std::make_shared<viewkit::Completer<bool>>();
    int calls = 0;
    BranchStatusButton open(false, [&](bool) -> QCoro::Task<void> {
        ++calls;
        co_await gate->future();
    });
    open.click();
    open.click();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(open.pending());
    gate->complete(true);
    // The third click has to wait until pending() is down again, or it would be dropped like the
    // second one and the count would stay at 1.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !open.pending(); }));
    open.click();
    EXPECT_EQ(calls, 2);

    // The closed panel has its own button and handler, so the same rule is checked there with a
    // separate gate.
    auto panelGate = std::make_shared<viewkit::Completer<bool>>();
    int opens = 0;
    BranchClosedState panel([&]() -> QCoro::Task<void> {
        ++opens;
        co_await panelGate->future();
    });
    auto* button = panel.findChild<QAbstractButton*>("BranchOpenNowButton");
    button->click();
    button->click();
    EXPECT_EQ(opens, 1);
    panelGate->complete(true);
    // Gives the resumed handler time to finish before the panel and the locals it refers to are
    // destroyed.
    testsupport::spinFor(20ms);
}

// openSalesScreen cannot be used here, since it waits for a loaded register and this user has
// none. Both documents are changed before the app is made, so that sign-in already reads a
// membership with an empty register map and a branch without a default.
TEST_F(HomePosPageTest, WithoutAnyRegisterNothingIsLoadedAndTheScreenSaysSo) {
    setDoc("user-memberships/EMP-0001_suc-centro", Map{{"id", "EMP-0001_suc-centro"},
                                                       {"employeeId", "EMP-0001"},
                                                       {"orgId", "org-demo"},
                                                       {"branchId", "suc-centro"},
                                                       {"roles", List{"cashier"}},
                                                       {"registers", Map{}},
                                                       {"assignedWarehouses", List{"alm-centro"}},
                                                       {"defaultBranch", true}});
    updateDoc("branches/suc-centro", Map{{"defaultRegisterId", cloud::Value()}});  // no register to fall back on
    makeApp();
    PosPage* pos = openTerminal(signIn());
    ASSERT_NE(pos, nullptr);
    // The shell's notice comes first and stays until "Cerrar"; then the sales screen's own.
    ASSERT_TRUE(waitSnack(PosPage::configurationNotice(std::string("suc-centro"), std::nullopt)));
    // The sales screen's notice can only be seen once the shell's one is out of the way, so it is
    // dismissed here in place of a press on "Cerrar".
    viewkit::SnackBarHost::of(app.get())->hideCurrent();
    EXPECT_TRUE(
        waitSnack("❌ Error: No tienes sucursal o caja asignada.\nBranchId: suc-centro\nCajaId: null\n"
                  "Contacta al administrador para que te asigne una sucursal y caja."));
    // Still the initial state: with no register id, no register was loaded.
    EXPECT_TRUE(holder<CajaCubit>().is<CajaInitial>());
    EXPECT_TRUE(holder<OrganizationCubit>().is<OrganizationLoaded>());  // loaded by the dashboard, not here
    // "Caja" without any register opens nothing.
    auto* home = static_cast<HomePosPage*>(pos->currentPage());
    // The action bar is built even though no register is loaded, but not at once, so the button is
    // waited for before it is pressed.
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->actionButton("Caja") != nullptr; }, 10s));
    // Empties the host so that the wait below can only be met by the notice this click brings.
    viewkit::SnackBarHost::of(app.get())->clear();
    home->actionButton("Caja")->click();
    EXPECT_TRUE(waitSnack("No tienes una caja asignada."));
    // The panel would be a new page on top of the navigator; the terminal page still being there
    // shows that nothing was opened.
    EXPECT_EQ(nav()->top()->objectName(), "PosPage");
}

// Checks the frame's texts against the cart of fillCart, then resizes the same window through
// several sizes to see that tiles and labels stay readable.
TEST_F(HomePosPageTest, FrameShowsTheSessionTheCartAndItsTotals) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    fillCart();
    // Waiting for this one label lets the header catch up with the loaded register; the texts
    // after it are then read directly.
    ASSERT_TRUE(testsupport::spinUntil([&] { return labelText(home, "PosHeaderCajaChipText") == "Caja 1"; }));
    EXPECT_EQ(labelText(home, "PosHeaderTitle"), "Hola Ana!");
    EXPECT_EQ(labelText(home, "PosHeaderBranchChipText"), "Sucursal Centro");
    EXPECT_EQ(labelText(home, "PosHeaderDriveThru"), "DriveThru: No");
    // Counts units, not lines: 2 burgers with options + 1 drink + 1 plain burger = 4, spread over
    // three lines.
    EXPECT_EQ(labelText(home, "HomePosUnitCount"), "Productos en carrito: 4");
    EXPECT_EQ(labelText(home, "HomePosTotal"), "$382.00");  // 2 x (89 + 15 + 30) + 25 + 89
    EXPECT_EQ(labelText(home, "HomePosDollar"), "Dólar: $17.50");
    auto lines = items(home);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(labelText(lines[0], "OrderPosItemQuantity"), "x 2");
    // The price shown is the bare burger's. The options appear only in the line total, 2 x (89 +
    // 15 + 30) = 268.
    EXPECT_EQ(labelText(lines[0], "OrderPosItemPrice"), "Precio: $89.00");
    EXPECT_EQ(labelText(lines[0], "OrderPosItemTotal"), "$268.00");
    // Only the first line has options, hence two chips for the whole cart. The nested sauce gets
    // no chip of its own but stands in brackets after its parent.
    auto chips = home->findChildren<QLabel*>("HomePosOptionChipName");
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[1]->text(), "Papas (Salsa BBQ)");
    EXPECT_EQ(home->findChildren<QToolButton*>("HomePosOptionChipRemove")[0]->toolTip(), "Quitar Queso extra");
    // Caja 1 does not take away by default; "Pagar" and "Enviar Orden" wait for the checkout.
    EXPECT_FALSE(home->actionButton("Para Llevar")->isActive());
    EXPECT_TRUE(home->actionButton("Pagar")->isLocked());
    EXPECT_FALSE(home->actionButton("Caja")->isActive());
    grab(app.get(), "home_pos_page_1280x720");

    app->resize(1920, 1080);
    testsupport::spinFor(100ms);
    grab(app.get(), "home_pos_page_1920x1080");
    // 700 is narrower than the other windows but still above the header's limit of 600, so the
    // chips stay beside the title.
    app->resize(700, 900);
    testsupport::spinFor(100ms);
    EXPECT_TRUE(static_cast<PosHeader*>(home->findChild<QWidget*>("PosHeader"))->isWide());
    grab(app.get(), "home_pos_page_700x900");

    // At every window size the tiles are wide enough to read and no action label is cut: a narrow bar
    // breaks a label between its words.
    auto* grid = home->findChild<ProductGrid*>();
    ASSERT_NE(grid, nullptr);
    // Without a row, index(0) would be invalid and its rectangle empty, and the width check below
    // would fail without saying anything about the tiles.
    ASSERT_GT(grid->gridModel()->rowCount(), 0);
    for (const QSize size : testsupport::kScreenSizes) {
        // Adds the window width to each failure message inside the loop, which otherwise would not
        // tell the size at fault.
        SCOPED_TRACE(size.width());
        app->resize(size);
        testsupport::spinFor(100ms);
        EXPECT_GE(grid->visualRect(grid->gridModel()->index(0)).width(), ProductGrid::kMinTileWidth);
        for (const QString label : {"Enviar Orden", "Pagar", "Caja", "Para Llevar", "Cliente", "Agregar al carrito"}) {
            const QStringList lines = home->actionButton(label)->shownLines();
            // U+2026 is the ellipsis that shortened text ends with. The comparison after it proves
            // that breaks fall between words: "Agregar al" and "carrito" join back to the label
            // with a space, while a break inside a word would leave a space too many.
            EXPECT_FALSE(lines.join(' ').contains(QChar(0x2026)))
                << label.toStdString() << ": " << lines.join('|').toStdString();
            EXPECT_EQ(lines.join(' '), label);
        }
        grab(app.get(), testsupport::screenName("home_pos_page", size));
    }
}

// Goes through one cart step by step, so each block depends on the lines the one before it left
// behind.
TEST_F(HomePosPageTest, CartLineOperationsThroughTheWidgets) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    // Two lines of the same burger that differ by one option.
    cart().addToCart(kBurger.copyWith({kQueso, kQueso, kPapasBbq}), {kQueso, kQueso, kPapasBbq});
    // The first line becomes equal to this one when its cheese is removed, which the merge further
    // down relies on.
    cart().addToCart(kBurger.copyWith({kPapasBbq}), {kPapasBbq});
    cart().addToCart(kRefresco, {});
    ASSERT_EQ(items(home).size(), 3u);

    // A drag towards the end side reveals "Agregar" and "Restar"; the pane stays open between them.
    auto* refresco = items(home)[2];
    QWidget* card = refresco->findChild<QWidget*>("OrderPosItemCard");
    // Sends the mouse events straight to the card. sendEvent returns after delivery, so the pane
    // can be checked right after the release without waiting.
    auto send = [card](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF local(x, card->height() / 2.0);
        QMouseEvent e(type, local, card->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(card, &e);
    };
    send(QEvent::MouseButtonPress, 20, Qt::LeftButton);
    // Moves in steps of 20 pixels over half the line's width, so the card sees a real drag with
    // points in between and not a single jump.
    for (int x = 30; x <= 20 + refresco->width() / 2; x += 20) send(QEvent::MouseMove, x, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 20 + refresco->width() / 2, Qt::NoButton);
    EXPECT_EQ(refresco->openPane(), OrderPosItem::Pane::Start);
    // Opened by call, not by drag, only to have both kinds of pane in one picture; it is closed
    // again before the steps that follow.
    items(home)[0]->openEndActions();
    grab(home->findChild<QWidget*>("HomePosLeftColumn"), "home_pos_page_cart_line_actions");
    items(home)[0]->closeActions();
    EXPECT_EQ(cart().state().items.size(), 3u);  // a drag is no tap: the editor stays closed
    EXPECT_FALSE(home->editor().isEditing());
    // QPointer turns null when its widget is deleted. A raw pointer could match by chance if a new
    // widget were placed at the same address.
    QPointer<OrderPosItem> untouched = items(home)[0];
    refresco->findChild<QAbstractButton*>("OrderPosItemAdd")->click();
    EXPECT_EQ(cart().state().items[2]->quantity, 2);
    // Carries out pending deleteLater() calls now. Otherwise a replaced widget could still be
    // alive, and the comparison below would say less.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(items(home)[0], untouched.data());  // only the changed line's entry is made again
    // The line is fetched anew because the change of quantity replaced its widget, so refresco
    // must not be used from here on. The new widget needs its pane opened again.
    items(home)[2]->openStartActions();
    items(home)[2]->findChild<QAbstractButton*>("OrderPosItemSubtract")->click();
    EXPECT_EQ(cart().state().items[2]->quantity, 1);
    items(home)[2]->findChild<QAbstractButton*>("OrderPosItemSubtract")->click();  // below 2: the line goes
    // Quantity went 1, 2, 1 and then the line was removed, not kept at 0.
    ASSERT_EQ(cart().state().items.size(), 2u);

    // Removing the chip of an option chosen twice takes both units; the line then equals the other one.
    auto removes = home->findChildren<QToolButton*>("HomePosOptionChipRemove");
    // Each chosen unit has its own chip: cheese, cheese and fries on the first line plus fries on
    // the second make 4.
    ASSERT_EQ(removes.size(), 4);
    EXPECT_EQ(removes[0]->toolTip(), "Quitar Queso extra");
    removes[0]->click();
    // Both lines are now a burger with fries, so they merge into one line with 1 + 1 = 2 units.
    ASSERT_EQ(cart().state().items.size(), 1u);
    EXPECT_EQ(cart().state().items[0]->quantity, 2);
    ASSERT_EQ(items(home).size(), 1u);
    EXPECT_EQ(labelText(items(home)[0], "OrderPosItemQuantity"), "x 2");

    // Editing a line, then "Eliminar" on it: the line goes and the editor closes.
    QTest::mouseClick(items(home)[0]->findChild<QWidget*>("OrderPosItemCard"), Qt::LeftButton);
    ASSERT_TRUE(home->editor().isEditing());
    EXPECT_TRUE(items(home)[0]->isEditing());
    // The editor starts from the line's own choices, kept on two levels: the options, and under
    // each option's id the choices made inside it.
    EXPECT_EQ(home->editor().selectedToppingIds().ids(), std::vector<std::string>{"prod-papas"});
    EXPECT_EQ(home->editor().nestedSelections().at("prod-papas").ids(), std::vector<std::string>{"prod-salsa-bbq"});
    items(home)[0]->openEndActions();
    items(home)[0]->findChild<QAbstractButton*>("OrderPosItemDelete")->click();
    EXPECT_TRUE(cart().state().items.empty());
    // The editor must not outlive its line, or it would go on editing something no longer in the
    // cart.
    EXPECT_FALSE(home->editor().isEditing());

    // "Vaciar carrito" on an empty cart only tells so.
    home->findChild<QAbstractButton*>("HomePosEmptyCart")->click();
    EXPECT_TRUE(waitSnack("El carrito ya está vacío."));
    // Removes the first notice so that it cannot stand in front of the one expected after the next
    // press.
    viewkit::SnackBarHost::of(app.get())->clear();
    fillCart();
    home->findChild<QAbstractButton*>("HomePosEmptyCart")->click();
    // The cart is empty as soon as click() returns: the button asks no question first.
    EXPECT_TRUE(cart().state().items.empty());
    EXPECT_TRUE(waitSnack("Carrito vaciado"));
}

// A branch closed from another terminal shows the closed panel and keeps this terminal's sale behind it:
// only this terminal's own close empties the cart. Opened again, the sale is still there.
TEST_F(HomePosPageTest, ABranchClosedElsewhereKeepsTheCartBehindTheClosedPanel) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    fillCart();
    // Written directly to the branch document and not through this terminal's status button, which
    // makes it the same as a close made elsewhere.
    updateDoc("branches/suc-centro", Map{{"isOpen", false}});
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->findChild<QWidget*>("BranchClosedState") != nullptr; }, 10s));
    // The lines live in the cubit and not in the widgets, so they remain although the action bar
    // is gone.
    EXPECT_EQ(cart().state().items.size(), 3u);
    EXPECT_EQ(home->findChild<QWidget*>("HomePosActionBar"), nullptr);
    auto* status = home->findChild<QPushButton*>("BranchStatusButton");
    ASSERT_TRUE(testsupport::spinUntil([&] {
        // Looked up again on each pass, because the button may have been replaced since the last
        // one and an old pointer would then dangle.
        status = home->findChild<QPushButton*>("BranchStatusButton");
        return status && status->text() == "Abrir Sucursal";
    }));
    grab(app.get(), "home_pos_page_branch_closed_1280x720");

    home->findChild<QAbstractButton*>("BranchOpenNowButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->findChild<QWidget*>("HomePosActionBar") != nullptr; }, 10s));
    // The open branch shows once it is stored.
    EXPECT_EQ(testsupport::await(other().doc("branches/suc-centro").get()).data().get("isOpen"), cloud::Value(true));
    EXPECT_EQ(cart().state().items.size(), 3u);
    // The line widgets are back as well, one for each of the three lines kept in the cubit.
    EXPECT_EQ(items(home).size(), 3u);
}

// The limit is exceeded before the screen opens, so the alert has to come from the first load of
// the register and not from a later change.
TEST_F(HomePosPageTest, TheCashLimitAlertShowsOnceWhenTheRegisterHoldsTooMuch) {
    // 5 x 1000 + 1 x 1 = 5001, just one above the limit; the other counts are written as zero.
    cloud::Map counted{{"bill1000", 5}, {"bill500", 0}, {"bill200", 0}, {"bill100", 0}, {"bill50", 0}, {"bill20", 0},
                       {"coin10", 0},   {"coin5", 0},   {"coin2", 0},   {"coin1", 1},   {"dollar1", 0}};
    updateDoc("registers/caja-1", Map{{"cashBreakdown", counted}});  // 5001 against a limit of 5000
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    QDialog* alert = nullptr;
    // The alert is searched by name among the open dialogs, so another dialog would not be
    // mistaken for it.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (QDialog* d : viewkit::openDialogs())
            if (d->objectName() == "CashLimitAlert") alert = d;
        return alert != nullptr;
    }));
    // This flag is what the screen remembers after the dialog is gone, and the last check of this
    // test depends on the alert not coming back.
    EXPECT_TRUE(home->cashLimitAlertShown());
    EXPECT_EQ(alert->findChild<QLabel*>("CashLimitAlertText")->text(), "Sonrie, llama a tu supervisor");
    grab(alert, "home_pos_page_cash_limit_alert");
    // A tap outside it closes it, and lands on nothing below.
    QWidget* below = home->actionButton("Caja");
    const QPoint outside = below->mapToGlobal(below->rect().center());
    // The tap point must lie outside the alert. If the dialog covered "Caja", the tap would land
    // on the dialog and prove nothing about closing it from outside.
    ASSERT_FALSE(alert->frameGeometry().contains(outside));
    testsupport::tapAt(app.get(), outside, testsupport::nextTapTime());
    ASSERT_TRUE(testsupport::spinUntil([] { return viewkit::openDialogs().isEmpty(); }));
    // Gives a tap that had gone through to the button time to open the register panel before the
    // top page is checked.
    testsupport::spinFor(100ms);
    EXPECT_EQ(nav()->top(), findPos());  // the register panel under the tap did not open
    // A later read of the register asks nothing again.
    testsupport::await(holder<CajaCubit>().fetchCajasByCajaId("caja-1"));
    // That no alert appears cannot be waited for as an event, so a fixed time passes before
    // looking.
    testsupport::spinFor(200ms);
    EXPECT_TRUE(viewkit::openDialogs().isEmpty());
}

// Follows one choice from the button through the picker and back to the sales screen, then checks
// that leaving without a choice changes nothing.
TEST_F(HomePosPageTest, TheCustomerComesFromThePicker) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    home->actionButton("Cliente")->click();
    SelectContactPage* picker = nullptr;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // The cast is repeated on each pass because the top page may still be the old one.
            // Waiting for a row as well makes sure that the contacts are loaded and not just the
            // page opened.
            picker = dynamic_cast<SelectContactPage*>(nav()->top());
            return picker && picker->findChild<QWidget*>("ContactRow_cli-0003") != nullptr;
        },
        10s));
    // The pattern picks the rows by the start of their object name, so the picker's other buttons
    // are not counted.
    EXPECT_EQ(picker->findChildren<QAbstractButton*>(QRegularExpression("^ContactRow_")).size(), 5);
    grab(app.get(), "select_contact_page_1280x720");
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return picker; }, "select_contact_page");
    // The twin keys' tax id is searched too.
    picker->findChild<QLineEdit*>("SelectContactSearch")->setText("teg0202");
    // The filter has run when setText returns, so the rows are counted without waiting.
    ASSERT_EQ(picker->findChildren<QAbstractButton*>(QRegularExpression("^ContactRow_")).size(), 1);
    picker->findChild<QLineEdit*>("SelectContactSearch")->setText("nadie");
    EXPECT_EQ(labelText(picker, "SelectContactMessage"), "No se encontraron contactos");
    picker->findChild<QLineEdit*>("SelectContactSearch")->setText("regia");
    // The row is looked up only after the filter has been applied. "regia" finds "Distribuidora
    // Regia", so upper and lower case do not matter.
    auto* row = picker->findChild<QAbstractButton*>("ContactRow_cli-0005");
    ASSERT_NE(row, nullptr);
    row->click();
    // The customer reaches the sales screen only after the picker has handed it back, hence the
    // wait before the name is read.
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->selectedContact().has_value(); }));
    EXPECT_EQ(home->selectedContact()->id, "cli-0005");
    EXPECT_EQ(labelText(home, "HomePosCustomerName"), "Cliente: Distribuidora Regia");
    EXPECT_TRUE(waitSnack("Cliente seleccionado: Distribuidora Regia"));

    // Leaving the picker with the back arrow keeps the customer.
    home->actionButton("Cliente")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return dynamic_cast<SelectContactPage*>(nav()->top()) != nullptr; }));
    // The back arrow returns without a contact, which has to be taken as "no change" and not as
    // "no customer".
    nav()->top()->findChild<QAbstractButton*>("SelectContactBack")->click();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return nav()->top() != nullptr && nav()->top()->objectName() == "PosPage"; }));
    // Lets the work that follows the picker's closing finish first; a customer cleared late would
    // otherwise go unnoticed.
    testsupport::spinFor(50ms);
    EXPECT_EQ(home->selectedContact()->id, "cli-0005");
    // Taking the customer off has its own button and works at once, without a wait.
    home->findChild<QAbstractButton*>("HomePosCustomerClear")->click();
    EXPECT_FALSE(home->selectedContact().has_value());
}

// Covers two things the screen takes from the register: the take-away default, which is applied
// once, and the open session, which is followed as it changes.
TEST_F(HomePosPageTest, RegisterButtonFollowsTheSessionAndOpensThePanel) {
    updateDoc("registers/caja-1", Map{{"llevarPorDefault", cloud::Value()}});  // without the key: take away
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    // The default is applied after the register is loaded, so the flag is read only once the
    // screen reports that this is done.
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->takeawayDefaultApplied(); }));
    EXPECT_TRUE(home->isTakeaway());
    EXPECT_TRUE(home->actionButton("Para Llevar")->isActive());
    ActionButton* caja = home->actionButton("Caja");
    EXPECT_EQ(caja->iconKind(), IconKind::Lock);
    // Nothing is pressed here: the new session document for caja-1 alone has to turn the button
    // active and open its lock.
    setDoc("register-sessions/s1", Map{{"id", "s1"}, {"registerId", "caja-1"}, {"status", "Opened"}});
    ASSERT_TRUE(testsupport::spinUntil([&] { return caja->isActive(); }, 10s));
    EXPECT_EQ(caja->iconKind(), IconKind::LockOpen);
    caja->click();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return nav()->top() && nav()->top()->objectName() == "RegisterDetailsWidget"; }));
    nav()->top()->findChild<QAbstractButton*>("RegisterDetailsBackButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav()->top() && nav()->top()->objectName() == "PosPage"; }));
    // "Para Llevar" inverts the flag, and a later read of the register keeps the cashier's choice.
    home->actionButton("Para Llevar")->click();
    // The default had set the flag to true, so one press makes it false.
    EXPECT_FALSE(home->isTakeaway());
    EXPECT_FALSE(home->actionButton("Para Llevar")->isActive());
    // If the default were applied on every read, this one would set the flag back to true.
    testsupport::await(holder<CajaCubit>().fetchCajasByCajaId("caja-1"));
    EXPECT_FALSE(home->isTakeaway());
}

// The clock changes all the time the screen is shown, so a tick that repainted or rebuilt its
// neighbours would be a constant cost.
TEST_F(HomePosPageTest, TheClockTicksOnlyWhileShownAndRepaintsNothingElse) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    fillCart();
    auto* clock = home->findChild<LiveClock*>("LiveClock");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->ticking());
    QWidget* cartList = home->findChild<QWidget*>("HomePosCartList");
    QWidget* summary = home->findChild<QWidget*>("HomePosSummary");
    QWidget* header = home->findChild<QWidget*>("PosHeader");
    // Counts paint events sent to the watched widgets themselves. Returning false lets each event
    // go on, so the widgets are still painted as usual.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    // The paints caused by filling the cart must be over before the filter is installed, or they
    // would be counted as the clock's.
    testsupport::spinFor(200ms);
    for (QWidget* w : {cartList, summary, header}) w->installEventFilter(&counter);
    const int before = clock->ticks();
    // Two further ticks mean that at least one full interval lies inside the watched time.
    ASSERT_TRUE(testsupport::spinUntil([&] { return clock->ticks() >= before + 2; }, 5s));
    EXPECT_EQ(counter.paints, 0);
    // The same pointers as before show that the widgets were kept, not replaced by new ones that
    // the counter would not be watching.
    EXPECT_EQ(home->findChild<QWidget*>("HomePosCartList"), cartList);
    EXPECT_EQ(home->findChild<QWidget*>("HomePosSummary"), summary);

    // Covered by another page, the clock stops.
    auto* cover = new QLabel("cover");
    nav()->push(cover);
    // Stopping is waited for, since it follows from the page being covered and not from a call on
    // the clock.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !clock->ticking(); }));
    nav()->pop();
    // The same clock has to start again by itself when its page is back on top.
    ASSERT_TRUE(testsupport::spinUntil([&] { return clock->ticking(); }));
}

}  // namespace
