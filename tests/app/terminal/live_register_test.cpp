// The register's document followed live: what IT changes with `corvane-cloud` or another terminal's
// settings change in it (a count required or not, the drive-thru flag, the cash limit) reaches the sales
// screen and the orders view with nobody touching "Actualizar datos".
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "home_pos_fixture.h"
#include "services/register_orchestrator.h"
#include "support/dialogs.h"

#include <QPushButton>
#include <QToolButton>

using namespace homepostest;
using cloud::List;
using cloud::Map;

namespace {

// Drives the sales page against a live register document: a test writes the register through the
// orchestrator, the command line tool or a direct document update, then waits until the page shows
// the effect. The helpers read the register out of CajaCubit, poll it for a condition, and open
// and dismiss dialogs by tapping. The test is one long sequence on shared state: the register must
// be opened before "Pagar" unlocks, the cart is filled before the first payment, and each stage
// starts from the count setting the previous one left, with no dialog on screen.
class LiveRegisterTest : public HomePosPageTest {
protected:
    // The register as the terminal holds it now.
    std::optional<Caja> held() {
        // A cubit in another state and an empty list both give nullopt, so callers can poll this
        // while the register is still loading. Only the front entry is read, so the checks rely on
        // caja-1 coming first.
        const auto* loaded = holder<CajaCubit>().as<CajaLoaded>();
        if (!loaded || loaded->cajas.empty()) return std::nullopt;
        return loaded->cajas.front();
    }
    static bool dialogShown() {
        // Being listed is not enough: a dialog that exists but is hidden does not count as shown.
        for (QDialog* d : viewkit::openDialogs())
            if (d->isVisible()) return true;
        return false;
    }
    bool holds(const std::function<bool(const Caja&)>& what) {
        // The state is read afresh on each poll, and held() is tested first so that the predicate
        // is never handed an empty optional. A condition still unmet after 10 seconds gives false.
        return testsupport::spinUntil([&] { return held() && what(*held()); }, 10s);
    }
    // The dialog a tap opened, by its name; closed again as a cashier backs out ("Cancelar" where the dialog
    // has one, else Escape).
    bool opensAndCloses(const std::function<void()>& tap, const char* dialogName, const QString& grabName) {
        tap();
        QDialog* dialog = nullptr;
        // The last visible dialog in the list is taken as the one the tap opened, so no other
        // dialog may be visible when this is called.
        testsupport::spinUntil(
            [&] {
                for (QDialog* d : viewkit::openDialogs())
                    if (d->isVisible()) dialog = d;
                return dialog != nullptr;
            },
            10s);
        if (!dialog) return false;
        // The name is compared while the dialog is still open, and the answer kept, because the
        // pointer may no longer be valid once the dialog has closed.
        const bool right = dialog->objectName() == dialogName;
        EXPECT_TRUE(right) << "opened " << dialog->objectName().toStdString() << " instead of " << dialogName;
        grab(dialog, grabName);
        if (auto* cancel = dialog->findChild<QPushButton*>("CancelButton"); cancel && cancel->isVisible())
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // Waiting for the screen to clear keeps the next call from picking up this dialog. The
        // return value tells only whether the name matched; a dialog that stays open is reported
        // here.
        EXPECT_TRUE(testsupport::spinUntil([&] { return !dialogShown(); }, 10s));
        return right;
    }
};

TEST_F(LiveRegisterTest, TheSalesScreenAndTheOrdersViewFollowTheRegistersDocument) {
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    // Starting with the count required makes the first case below, "off", a real change.
    ASSERT_TRUE(held() && held()->requiresCashBreakdown());
    RegisterOrchestrator open;
    testsupport::await(open.update(Map{{"action", "open"},
                                       {"orgId", "org-demo"},
                                       {"branchId", "suc-centro"},
                                       {"registerId", "caja-1"},
                                       {"createdBy", Map{{"employeeId", "EMP-0001"}}},
                                       {"baseCashMXN", 500.0}}));
    // The update finishing does not mean the page has heard of it yet, so the unlocking is polled.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !home->actionButton("Pagar")->isLocked(); }, 10s));
    fillCart();
    auto pay = [&] {
        auto* button = home->actionButton("Pagar");
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };

    // "Pagar" after IT switched the count off, then on again.
    struct Case {
        const char* setting;
        bool counted;
        const char* dialog;
    };
    // Each case flips the current value, so neither can pass on the old state. The loop ends with
    // the count required, which the first orders view payment further down depends on.
    for (const Case& c : {Case{"off", false, "LightPaymentModal"}, Case{"on", true, "CashBreakdownDialog"}}) {
        SCOPED_TRACE(c.setting);
        const auto [code, output] = runCloud({"require-cash-breakdown", "caja-1", c.setting});
        ASSERT_EQ(code, 0) << output.toStdString();
        // The tap has to wait until the terminal holds the new setting, or it could open the
        // dialog that belongs to the old one.
        ASSERT_TRUE(holds([&](const Caja& r) { return r.requiresCashBreakdown() == c.counted; }));
        EXPECT_TRUE(opensAndCloses(pay, c.dialog, QString("live_register_pagar_count_") + c.setting));
    }

    // Another terminal's settings and the cash limit: the header and the limit's alert follow.
    EXPECT_EQ(labelText(home, "PosHeaderDriveThru"), "DriveThru: No");
    // The label read "No" just before, so "Sí" can only come from this write.
    updateDoc("registers/caja-1", Map{{"isDriveThru", true}});
    EXPECT_TRUE(testsupport::spinUntil([&] { return labelText(home, "PosHeaderDriveThru") == "DriveThru: Sí"; }, 10s));
    // Two bills of 500 make 1000, which is over the limit of 800. Cash and limit go in a single
    // write.
    updateDoc("registers/caja-1", Map{{"cashBreakdown", CashBreakdown{.bill500 = 2}.toJson()}, {"limite", 800.0}});
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            for (QDialog* d : viewkit::openDialogs())
                if (d->objectName() == "CashLimitAlert" && d->isVisible()) return true;
            return false;
        },
        10s));
    for (QDialog* d : viewkit::openDialogs())
        if (d->isVisible()) grab(d, "live_register_cash_limit_alert");
    for (QDialog* d : viewkit::openDialogs())
        if (d->isVisible()) QTest::keyClick(d, Qt::Key_Escape);
    // The orders part below taps through opensAndCloses again, which needs a clear screen.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !dialogShown(); }, 10s));

    // The orders view's payment of an order that owes: counted while the register requires it, the light
    // payment once IT switched that off.
    setDoc("orders/ord-owing", Map{{"id", "ord-owing"},
                                   {"orderNumber", 7},
                                   {"orgId", "org-demo"},
                                   {"branchId", "suc-centro"},
                                   {"status", "finished"},
                                   {"products", List{}},
                                   {"total", 50.0},
                                   {"totalPaid", 0.0},
                                   {"change", 0.0},
                                   {"source", "POS"},
                                   {"printed", true},
                                   {"timestamp", cloud::Timestamp::now()}});
    PosPage* pos = findPos();
    pos->selectEntry("Ordenes");
    QToolButton* payOrder = nullptr;
    // The order has a total of 50 and nothing paid; its button is polled for because the order
    // reaches the view after the write.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return (payOrder = pos->currentPage()->findChild<QToolButton*>("payOrderButton")) != nullptr; }, 10s));
    auto payOrderTap = [&] {
        // The button is looked up again at each tap, since the view may have rebuilt its widgets
        // after a change and left the earlier pointer stale.
        payOrder = pos->currentPage()->findChild<QToolButton*>("payOrderButton");
        QTest::mouseClick(payOrder, Qt::LeftButton, {}, payOrder->rect().center());
    };
    EXPECT_TRUE(opensAndCloses(payOrderTap, "CashBreakdownDialog", "live_register_orders_pay_counted"));
    const auto [code, output] = runCloud({"require-cash-breakdown", "caja-1", "off"});
    ASSERT_EQ(code, 0) << output.toStdString();
    // As with "Pagar", the new setting must have arrived before the second tap, which uses the
    // same order and button.
    ASSERT_TRUE(holds([](const Caja& r) { return !r.requiresCashBreakdown(); }));
    EXPECT_TRUE(opensAndCloses(payOrderTap, "LightPaymentModal", "live_register_orders_pay_light"));
}

}  // namespace
