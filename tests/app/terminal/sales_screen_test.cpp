// The sales screen at a busy counter, through the whole terminal on the local cloud: the scanner slot with
// the scanner switched off and on, a branch write the store refuses, the cart line's "Agregar"/"Restar"
// pane, the side menu's shown entry tapped again, and the checkout buttons while an order is posted, with
// the cashier leaving the screen meanwhile.
#include "../checkout/holding_proxy.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/scanner/barcode_scanner_widget.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "home_pos_fixture.h"
#include "platform/preferences.h"
#include "services/environment_config.h"
#include "support/dialogs.h"

#include <QLineEdit>
#include <QPushButton>

#include <sqlite3.h>

using namespace homepostest;
using cloud::Map;

namespace {

class SalesScreenTest : public HomePosPageTest {
protected:
    // Makes the store refuse every write to the branch document (as a server that says no), or stop that.
    void refuseBranchWrites(bool on) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir_.filePath("localcloud/store.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        const char* sql = on ? "CREATE TRIGGER IF NOT EXISTS refuse_branch BEFORE UPDATE ON documents "
                               "WHEN OLD.path = 'branches/suc-centro' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                             : "DROP TRIGGER IF EXISTS refuse_branch;";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    bool branchShown(HomePosPage* home, bool open) {
        return testsupport::spinUntil(
            [&] {
                auto* b = home->findChild<QPushButton*>("BranchStatusButton");
                return b && b->text() == (open ? "Cerrar Sucursal" : "Abrir Sucursal") &&
                       (home->findChild<QWidget*>("BranchClosedState") != nullptr) != open;
            },
            10s);
    }
    static BarcodeScannerWidget* scannerOf(HomePosPage* home) {
        return dynamic_cast<BarcodeScannerWidget*>(home->findChild<QWidget*>("BarcodeScannerWidget"));
    }
    QAbstractButton* menuEntry(const QString& name) {
        return findPos()->findChild<QAbstractButton*>("PosMenuEntry_" + name);
    }
};

TEST_F(SalesScreenTest, TheScannerPanelShowsOnlyWhileTheScannerIsOn) {
    // Off (the default): no panel and no room taken; the cart list starts under the clock.
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    auto* scanner = scannerOf(home);
    ASSERT_NE(scanner, nullptr);  // placed while the branch is open, and hidden
    EXPECT_FALSE(scanner->isVisible());
    auto cartTop = [&] {
        QWidget* list = home->findChild<QWidget*>("HomePosCartList");
        return list->mapTo(home, QPoint(0, 0)).y();
    };
    const int topWhenOff = cartTop();
    grab(app.get(), "home_pos_page_scanner_off_1280x720");

    // On: the panel shows, takes the keystrokes, and the cart moves down by its height.
    corvane::Preferences::setBool("enableBarcodeScanner", true);
    menuEntry("Menu")->click();
    menuEntry("Inicio")->click();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            home = dynamic_cast<HomePosPage*>(findPos()->currentPage());
            scanner = home ? scannerOf(home) : nullptr;
            return scanner && scanner->isVisible();
        },
        10s));
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->window()->focusWidget() == scanner->field(); }));
    EXPECT_GE(cartTop() - topWhenOff, scanner->height());
    grab(app.get(), "home_pos_page_scanner_on_1280x720");
    QTest::keyClicks(scanner->field(), "7501000000011");
    QTest::keyClick(scanner->field(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::spinUntil([&] { return cart().state().items.size() == 1; }, 10s));
}

TEST_F(SalesScreenTest, ARefusedBranchWriteIsToldAndTheCartStays) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    struct Case {
        const char* press;  // the button pressed
        bool openBefore;
        QString notice;
    } cases[] = {
        {"BranchStatusButton", true, "No se pudo actualizar el estado de la sucursal."},  // close, confirmed
        {"BranchStatusButton", false, "No se pudo actualizar el estado de la sucursal."},
        {"BranchOpenNowButton", false, "No se pudo abrir la sucursal. Intenta nuevamente."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press) + (c.openBefore ? " on an open branch" : " on a closed branch"));
        viewkit::SnackBarHost::of(app.get())->clear();
        refuseBranchWrites(false);
        updateDoc("branches/suc-centro", Map{{"isOpen", c.openBefore}});
        ASSERT_TRUE(branchShown(home, c.openBefore));
        if (c.openBefore) fillCart();
        refuseBranchWrites(true);

        // The new state never shows, not even for a moment; the pressed button shows it is working.
        bool newStateShown = false;
        auto states = holder<BranchCubit>().listen([&](const BranchState& s) {
            const auto* loaded = std::get_if<BranchLoaded>(&s);
            if (loaded && !loaded->branches.empty() && loaded->branches.front().isOpen == !c.openBefore)
                newStateShown = true;
        });
        struct WorkingSeen : QObject {
            bool seen = false;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Show && o->objectName() == "BranchWriteIndicator") seen = true;
                return false;
            }
        } working;
        qApp->installEventFilter(&working);
        home->findChild<QAbstractButton*>(c.press)->click();
        if (c.openBefore) {
            QDialog* confirm = testsupport::waitForDialog<QDialog>();
            ASSERT_NE(confirm, nullptr);
            confirm->findChild<QPushButton*>("ConfirmDialogAccept")->click();
        }
        ASSERT_TRUE(waitSnack(c.notice, 10s)) << snackText().toStdString();
        qApp->removeEventFilter(&working);
        EXPECT_TRUE(working.seen);
        EXPECT_FALSE(newStateShown);
        // The screen shows the branch as it is stored; a failed close keeps the sale being made.
        EXPECT_TRUE(branchShown(home, c.openBefore));
        auto* indicator = home->findChild<QWidget*>("BranchWriteIndicator");
        EXPECT_TRUE(!indicator || !indicator->isVisible());
        // The sale of the first case is still there: neither a failed write nor a branch closed by another
        // terminal empties it.
        EXPECT_EQ(cart().state().items.size(), 3u);
        if (c.openBefore) grab(app.get(), "home_pos_page_branch_close_failed_1280x720");
    }
    refuseBranchWrites(false);

    // A close that is written empties the cart, once written.
    fillCart();
    updateDoc("branches/suc-centro", Map{{"isOpen", true}});
    ASSERT_TRUE(branchShown(home, true));
    home->findChild<QAbstractButton*>("BranchStatusButton")->click();
    QDialog* confirm = testsupport::waitForDialog<QDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>("ConfirmDialogAccept")->click();
    EXPECT_TRUE(testsupport::spinUntil([&] { return cart().state().items.empty(); }, 10s));
    EXPECT_TRUE(branchShown(home, false));
}

TEST_F(SalesScreenTest, TheAddAndSubtractPaneStaysOpenForSeveralTaps) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    cart().addToCart(kBurger, {});
    cart().addToCart(kRefresco, {});
    ASSERT_EQ(items(home).size(), 2u);
    QPointer<OrderPosItem> line = items(home)[1];
    line->openStartActions();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(line) << "the line's entry was made again after " << i << " taps";
        ASSERT_EQ(line->openPane(), OrderPosItem::Pane::Start);
        line->findChild<QAbstractButton*>("OrderPosItemAdd")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(line->openPane(), OrderPosItem::Pane::Start);
    EXPECT_EQ(cart().state().items[1]->quantity, 6);
    EXPECT_EQ(labelText(line, "OrderPosItemQuantity"), "x 6");
    EXPECT_EQ(labelText(line, "OrderPosItemTotal"), "$150.00");
    line->findChild<QAbstractButton*>("OrderPosItemSubtract")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->openPane(), OrderPosItem::Pane::Start);
    EXPECT_EQ(labelText(line, "OrderPosItemQuantity"), "x 5");
    // "Eliminar" still closes its pane and takes the line.
    line->openEndActions();
    line->findChild<QAbstractButton*>("OrderPosItemDelete")->click();
    EXPECT_EQ(cart().state().items.size(), 1u);
}

TEST_F(SalesScreenTest, TappingTheShownMenuEntryKeepsTheSaleBeingMade) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    const bool takeaway = home->isTakeaway();
    home->actionButton("Para Llevar")->click();
    ASSERT_NE(home->isTakeaway(), takeaway);
    QPointer<HomePosPage> same(home);
    QTest::mouseClick(menuEntry("Inicio"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(same);
    EXPECT_EQ(findPos()->currentPage(), home);
    EXPECT_NE(home->isTakeaway(), takeaway);
}

TEST_F(SalesScreenTest, WhileAnOrderIsPostedTheCheckoutButtonsWorkAndLeavingStillEmptiesTheCart) {
    HoldingProxy proxy{cloud_->functionsBaseUrl()};
    const QString realFunctions = EnvironmentConfig::functionsBaseUrl();
    EnvironmentConfig::setFunctionsBaseUrl(proxy.baseUrl());
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    cart().addToCart(kRefresco, {});
    proxy.hold(true);
    home->actionButton("Enviar Orden")->click();
    auto* details = testsupport::waitForDialog<QDialog>();
    ASSERT_NE(details, nullptr);
    auto* reference = details->findChild<QLineEdit*>("ReferenceField");
    ASSERT_TRUE(testsupport::spinUntil([&] { return details->focusWidget() == reference; }));
    QTest::keyClicks(reference, "M-7");
    QTest::keyClick(reference, Qt::Key_Return);  // on to the notes, nothing sent, nothing cancelled
    ASSERT_TRUE(details->isVisible());
    EXPECT_EQ(details->focusWidget(), details->findChild<QWidget*>("NotesField"));
    details->findChild<QPushButton*>("SendButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1; }, 10s));

    // Working: both checkout buttons show it and take no press.
    for (const char* label : {"Pagar", "Enviar Orden"}) {
        ActionButton* b = home->actionButton(label);
        EXPECT_TRUE(b->isBusy()) << label;
        EXPECT_FALSE(b->isEnabled()) << label;
        auto* ring = b->findChild<QWidget*>("ActionButtonBusy");
        EXPECT_TRUE(ring && ring->isVisible()) << label;
    }
    grab(app.get(), "home_pos_page_checkout_busy_1280x720");

    // The cashier goes to "Menu" before the answer: the order is recorded and the cart still empties, so a
    // second "Enviar Orden" cannot send it again.
    menuEntry("Menu")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    proxy.hold(false);
    proxy.releaseAll();
    EXPECT_TRUE(testsupport::spinUntil([&] { return cart().state().items.empty() && !SalesCheckout::isBusy(); }, 20s));
    const auto orders = testsupport::await(other().collection("orders").get());
    EXPECT_EQ(orders.size(), 1u);

    menuEntry("Inicio")->click();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            home = dynamic_cast<HomePosPage*>(findPos()->currentPage());
            return home && home->actionButton("Pagar");
        },
        10s));
    EXPECT_FALSE(home->actionButton("Pagar")->isBusy());
    EnvironmentConfig::setFunctionsBaseUrl(realFunctions);
}

}  // namespace
