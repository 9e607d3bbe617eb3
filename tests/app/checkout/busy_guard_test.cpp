// One sale at a time: while a sale, a payment or a kitchen order is being posted (the function server
// holds its reply), further presses of "Pagar", "Enviar Orden" and the modal's confirm record nothing more;
// and what the cashier adds to the cart meanwhile stays there when the sale completes.

#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/services/printer_config_service.h"
#include "holding_proxy.h"
#include "platform/printing/recording_raw_printer.h"
#include "sales_terminal.h"
#include "services/environment_config.h"
#include "support/app_style.h"
#include "support/dialogs.h"
#include "viewkit/dialog.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using testterminal::SalesTerminal;

// Drives the real checkout against a test cloud, with a proxy in between that can hold back
// function replies so that a sale stays "being posted" for as long as a case needs. run() starts
// an action and adds one to finished when it ends, so a refused press shows up at once and the
// real one only after the release. Cases click through the dialogs, wait until the proxy holds a
// reply, press again or change something, then release and compare the requests received with the
// orders stored.
struct BusyFixture : ::testing::Test {
    SalesTerminal t;
    // Must come after t, since members are built in declaration order and the proxy needs the
    // address of the server that t owns.
    HoldingProxy proxy{t.cloud.server->functionsBaseUrl()};
    corvane::printing::RecordingRawPrinter printer{QStringList{"EPSON_TM"}};
    // Refers to printer, so it has to be declared after it; it is then also destroyed first.
    corvane::printing::ScopedRawPrinter usePrinter{printer};
    SalesCheckout* checkout = nullptr;
    int finished = 0;

    void SetUp() override {
        // Function calls now go to the proxy, which is what lets a case hold and count them.
        EnvironmentConfig::setFunctionsBaseUrl(proxy.baseUrl());
        PrinterConfigService::setSalesPrinter("EPSON_TM");
        SalesScreenHooks hooks;
        hooks.takeaway = [] { return false; };
        checkout = new SalesCheckout(&t.screen, hooks, &t.screen);
        t.cart().addToCart(t.product("prod-refresco"), {});
    }
    // Holding is switched off before the release, otherwise a follow-up request, such as the
    // payment after a sale, would be held again. Open dialogs are rejected so that actions waiting
    // on them can end. The busy state is static, not tied to one checkout, so a run still going
    // would spill into the next test.
    void TearDown() override {
        proxy.hold(false);
        proxy.releaseAll();
        for (QDialog* d : viewkit::openDialogs()) d->reject();
        testsupport::spinUntil([&] { return !SalesCheckout::isBusy(); });
    }
    // The lambda captures nothing and takes its data as parameters: the lambda object is gone once
    // this statement ends, while parameters live on in the coroutine. The counter is a reference
    // to a fixture member, so it must outlive the run, which the wait in TearDown provides for.
    void run(QCoro::Task<void> (SalesCheckout::*action)()) {
        [](SalesCheckout* c, QCoro::Task<void> (SalesCheckout::*a)(), int& n) -> QCoro::Task<void> {
            co_await (c->*a)();
            ++n;
        }(checkout, action, finished);
    }
    std::size_t orders() { return t.cloud.docs("orders").size(); }
    // A request is counted when it arrives, even while its reply is held, as the payment case
    // below relies on.
    int count(const std::string& function) {
        return static_cast<int>(std::count(proxy.received().begin(), proxy.received().end(), function));
    }
};

TEST_F(BusyFixture, PagarTwiceWhileTheSaleIsPosted) {
    t.openSession("caja-1");
    proxy.hold(true);
    run(&SalesCheckout::pay);
    auto* cash = testsupport::waitForDialog<CashCountDialog>();
    ASSERT_TRUE(cash);
    // While the count dialog is open, and then while the sale is posted, "Pagar" does nothing.
    run(&SalesCheckout::pay);
    // Only the second press has ended; the first is still waiting for its dialog.
    EXPECT_EQ(finished, 1);
    // 50 is counted in and 20 + 5 = 25 is handed back in the second dialog.
    cash->findChild<QPushButton*>("CountPlus_50")->click();
    cash->findChild<QPushButton*>("ConfirmButton")->click();
    auto* change = testsupport::waitForDialog<CashCountDialog>();
    // Both steps use the same dialog class, so this makes sure the change dialog was found and not
    // the one just confirmed.
    ASSERT_TRUE(change && change != cash);
    change->findChild<QPushButton*>("CountPlus_20")->click();
    change->findChild<QPushButton*>("CountPlus_5")->click();
    change->findChild<QPushButton*>("ConfirmButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1; }));
    EXPECT_TRUE(SalesCheckout::isBusy());
    run(&SalesCheckout::pay);
    run(&SalesCheckout::sendOrderToKitchen);
    // Gives the event loop time to open a dialog or send a request, so that a press that wrongly
    // got through would be noticed.
    testsupport::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(finished, 3);  // both returned at once
    EXPECT_TRUE(viewkit::openDialogs().isEmpty());
    proxy.releaseAll();
    // Three refused presses plus the original one make 4.
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 4; }, std::chrono::seconds(20)));
    EXPECT_EQ(count("createSaleHttp"), 1);
    EXPECT_EQ(orders(), 1u);
}

TEST_F(BusyFixture, EnviarOrdenTwiceWhileTheOrderIsPosted) {
    proxy.hold(true);
    // No register session is opened in this case, and the order still goes out.
    run(&SalesCheckout::sendOrderToKitchen);
    auto* details = testsupport::waitForDialog<OrderDetailsDialog>();
    ASSERT_TRUE(details);
    details->findChild<QPushButton*>("SendButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1; }));
    // The guard is shared: a kitchen order in progress blocks both another order and "Pagar".
    run(&SalesCheckout::sendOrderToKitchen);
    run(&SalesCheckout::pay);
    testsupport::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(viewkit::openDialogs().isEmpty());
    proxy.releaseAll();
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 3; }, std::chrono::seconds(20)));
    // Kitchen orders are posted through the same function as sales, so one call here means one
    // order.
    EXPECT_EQ(count("createSaleHttp"), 1);
    EXPECT_EQ(orders(), 1u);
}

TEST_F(BusyFixture, ModalConfirmTwiceAndPagarDuringThePayment) {
    // With the cash breakdown switched off, "Pagar" opens the light payment modal instead of the
    // count dialog.
    t.setRegisterField("caja-1", "requireCashBreakdown", false);
    t.openSession("caja-1");
    proxy.hold(true);
    run(&SalesCheckout::pay);
    auto* m = testsupport::waitForDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    m->findChild<QPushButton*>("MethodChip_card")->click();
    auto* confirm = m->findChild<QPushButton*>("ConfirmButton");
    confirm->click();
    confirm->click();  // the second press finds the modal closing: nothing more
    ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1; }));
    run(&SalesCheckout::pay);
    testsupport::spinFor(std::chrono::milliseconds(100));
    // The one finished run is the refused "Pagar"; the confirmed payment is still waiting for its
    // reply.
    EXPECT_EQ(finished, 1);
    proxy.releaseAll();  // the sale goes through; its payment is held next
    // The held count alone could still refer to the sale, so the check also asks for the payment
    // request to have arrived.
    ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1 && count("createPaymentHttp") == 1; },
                                       std::chrono::seconds(20)));
    // The guard has to span both requests: the sale is already recorded, but the run is not over
    // until its payment is.
    run(&SalesCheckout::pay);
    testsupport::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(finished, 2);
    proxy.hold(false);
    proxy.releaseAll();
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 3; }, std::chrono::seconds(20)));
    EXPECT_EQ(count("createSaleHttp"), 1);
    EXPECT_EQ(count("createPaymentHttp"), 1);
    ASSERT_EQ(orders(), 1u);
    EXPECT_EQ(t.cloud.docs("orders").front().data().get("paymentStatus").stringOr(""), "paid");
}

TEST_F(BusyFixture, LeavingTheScreenBetweenSaleAndPaymentStillPays) {
    t.setRegisterField("caja-1", "requireCashBreakdown", false);
    t.openSession("caja-1");
    proxy.hold(true);
    run(&SalesCheckout::pay);
    auto* m = testsupport::waitForDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    m->findChild<QPushButton*>("MethodChip_card")->click();
    m->findChild<QPushButton*>("ConfirmButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1; }));
    // Hidden while the sale reply is still held, so the payment request has yet to be sent and
    // must not depend on the screen being visible.
    t.screen.hide();  // the cashier switched page
    proxy.hold(false);
    proxy.releaseAll();
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(count("createPaymentHttp"), 1);
    ASSERT_EQ(orders(), 1u);
    EXPECT_EQ(t.cloud.docs("orders").front().data().get("paymentStatus").stringOr(""), "paid");
}

TEST_F(BusyFixture, WhatIsAddedWhileASaleIsPostedStaysInTheCart) {
    enum class Op { counted, light, kitchen };
    const struct {
        const char* what;
        Op op;
    } cases[] = {{"counted cash", Op::counted}, {"light payment", Op::light}, {"kitchen order", Op::kitchen}};
    t.openSession("caja-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every round because the light round's change to the register would otherwise
        // carry over to the kitchen round.
        t.setRegisterField("caja-1", "requireCashBreakdown", c.op != Op::light);
        // Removes the drink added by SetUp and whatever the previous round left, so each sale
        // starts from exactly one drink.
        t.cart().clearCart();
        t.cart().addToCart(t.product("prod-refresco"), {});
        // Orders pile up over the rounds, so each one is measured against the count at its start.
        const std::size_t before = orders();
        proxy.hold(true);
        finished = 0;
        run(c.op == Op::kitchen ? &SalesCheckout::sendOrderToKitchen : &SalesCheckout::pay);
        if (c.op == Op::kitchen) {
            auto* details = testsupport::waitForDialog<OrderDetailsDialog>();
            ASSERT_TRUE(details);
            details->findChild<QPushButton*>("SendButton")->click();
        } else if (c.op == Op::light) {
            auto* m = testsupport::waitForDialog<LightPaymentModal>();
            ASSERT_TRUE(m);
            m->findChild<QPushButton*>("MethodChip_card")->click();
            m->findChild<QPushButton*>("ConfirmButton")->click();
        } else {
            auto* cash = testsupport::waitForDialog<CashCountDialog>();
            ASSERT_TRUE(cash);
            // 20 + 5 matches the amount due, so no change dialog follows and the sale is posted
            // straight away.
            cash->findChild<QPushButton*>("CountPlus_20")->click();
            cash->findChild<QPushButton*>("CountPlus_5")->click();
            cash->findChild<QPushButton*>("ConfirmButton")->click();
        }
        ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.heldCount() == 1; }));
        // The next customer: another unit of the same drink and a burger, while the sale waits.
        t.cart().addToCart(t.product("prod-refresco"), {});
        // The cart now holds two drinks and a burger, but only one drink was sent. Clearing the
        // cart, or dropping the whole drink line, would lose items of the next customer; taking
        // off the sent quantity leaves 2 - 1 = 1 drink and the burger.
        t.cart().addToCart(t.product("prod-hamburguesa"), {});
        proxy.hold(false);
        proxy.releaseAll();
        ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 1; }, std::chrono::seconds(20)));
        EXPECT_EQ(orders(), before + 1);
        // Only what was sent left the cart: one drink, and the burger.
        const auto& left = t.cart().state().items;
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0]->product.id, "prod-refresco");
        EXPECT_EQ(left[0]->quantity, 1);
        EXPECT_EQ(left[1]->product.id, "prod-hamburguesa");
        EXPECT_EQ(left[1]->quantity, 1);
    }
}

}  // namespace
