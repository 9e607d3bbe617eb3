// "Para Llevar" after a sale, through the whole terminal: the flag takes the user's register's default when
// the register is known as the sale ends, and keeps its value while it is not (the screen reloading after
// the cloud came back), taking the register's default once the register has loaded. It never turns itself
// on from a register nobody has read.
#include "../checkout/holding_proxy.h"
#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "home_pos_fixture.h"
#include "services/environment_config.h"
#include "support/dialogs.h"

#include <QPushButton>

using namespace homepostest;
using cloud::Map;

namespace {

struct Case {
    const char* what;
    bool registerDefault;        // the register's llevarPorDefault
    bool before;                 // the flag as the cashier left it
    bool registerKnownAtTheEnd;  // the registers are loaded when the sale's answer arrives
    bool afterSale;
    bool afterTheRegisterLoads;
};

TEST_F(HomePosPageTest, TakeawayAfterASaleIsTheRegistersDefaultOnlyOnceTheRegisterIsKnown) {
    HoldingProxy proxy{cloud_->functionsBaseUrl()};
    EnvironmentConfig::setFunctionsBaseUrl(proxy.baseUrl());
    updateDoc("registers/caja-1", Map{{"requireCashBreakdown", false}});
    setDoc("register-sessions/s1", Map{{"id", "s1"}, {"registerId", "caja-1"}, {"status", "open"}});
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !home->actionButton("Pagar")->isLocked(); }, 10s));

    const Case cases[] = {
        {"known, default off", false, true, true, false, false},
        {"known, default on", true, false, true, true, true},
        {"reloading, default off: the flag stays off", false, false, false, false, false},
        {"reloading, default on: kept until the register is read", true, false, false, false, true},
        {"reloading, default off, the flag on: kept until the register is read", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        updateDoc("registers/caja-1", Map{{"llevarPorDefault", c.registerDefault}});
        testsupport::await(holder<CajaCubit>().fetchCajasByCajaId("caja-1"));
        if (home->isTakeaway() != c.before) home->actionButton("Para Llevar")->click();
        ASSERT_EQ(home->isTakeaway(), c.before);

        cart().addToCart(kRefresco, {});
        proxy.hold(true);
        home->actionButton("Pagar")->click();
        if (c.before) {
            auto* details = testsupport::waitForDialog<OrderDetailsDialog>();
            ASSERT_TRUE(details);
            details->findChild<QPushButton*>("SendButton")->click();
        }
        auto* modal = testsupport::waitForDialog<LightPaymentModal>();
        ASSERT_TRUE(modal);
        modal->findChild<QPushButton*>("MethodChip_card")->click();
        modal->findChild<QPushButton*>("ConfirmButton")->click();
        ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1; }, 10s));
        // The screen reloads (the cloud came back) and the register's read has not come back yet.
        if (!c.registerKnownAtTheEnd) testsupport::await(holder<CajaCubit>().fetchCajasByCajaId("no-such-register"));
        proxy.hold(false);
        proxy.releaseAll();
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return cart().state().items.empty() && !SalesCheckout::isBusy(); }, 20s));
        EXPECT_EQ(home->isTakeaway(), c.afterSale);
        EXPECT_EQ(home->actionButton("Para Llevar")->isActive(), c.afterSale);

        testsupport::await(holder<CajaCubit>().fetchCajasByCajaId("caja-1"));
        EXPECT_EQ(home->isTakeaway(), c.afterTheRegisterLoads);
    }
    grab(app.get(), "home_pos_page_takeaway_after_sale_1280x720");
}

}  // namespace
