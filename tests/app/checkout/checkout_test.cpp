// Charging the cart through the real dialogs on the demo installation of the local cloud (functions over
// 127.0.0.1): counted cash, the light payment by card, transfer and cash in dollars, a kitchen order, and
// a payment the function refuses. Each checks the order document, the register and the live order list.

#include "components/pos_numpad_widget.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/services/printer_config_service.h"
#include "notices.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"
#include "sales_terminal.h"
#include "support/app_style.h"
#include "support/dialogs.h"
#include "support/screens.h"
#include "viewkit/dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testterminal::SalesTerminal;

// Runs the checkout coroutines against a live screen while the test body plays the cashier.
// start() launches pay() or sendOrderToKitchen() without waiting, so the test can look for each
// dialog and click in it, and finished() turns the event loop until the coroutine has set done.
// Only then are the stored documents, the printer and the cart checked. The hooks read and write
// the fixture's own fields, which is how a test sees what checkout reset. A session must be open
// for a sale to be paid; the kitchen order is sent without one.
struct CheckoutFixture : ::testing::Test {
    SalesTerminal t;
    corvane::printing::RecordingRawPrinter printer{QStringList{"EPSON_TM"}};
    corvane::printing::ScopedRawPrinter usePrinter{printer};
    bool takeaway = false;
    std::optional<std::string> contact = std::string("cli-0001");
    int editorResets = 0;
    SalesCheckout* checkout = nullptr;
    bool done = false;

    // The hooks capture this, so they act on the fields as they are at the time of the call: a
    // test may change takeaway or contact after SetUp and checkout sees the new value.
    void SetUp() override {
        corvane::Preferences::setString("selectedSalesPrinter", "EPSON_TM");
        PrinterConfigService::setSalesPrinter("EPSON_TM");  // as the terminal loads it when it opens
        SalesScreenHooks hooks;
        hooks.takeaway = [this] { return takeaway; };
        hooks.setTakeaway = [this](bool v) { takeaway = v; };
        hooks.selectedContactId = [this] { return contact; };
        hooks.clearContact = [this] { contact.reset(); };
        hooks.resetOptionEditor = [this] { ++editorResets; };
        checkout = new SalesCheckout(&t.screen, hooks, &t.screen);
        // inLiveList() reads this cubit's state, which lists the orders of the watched branch, so
        // the watch has to be running before a test sells anything.
        t.scope.get<OrderCubit>().watchOrdersByBranchId("suc-centro");
    }
    void TearDown() override {
        // A failed assertion can leave a dialog open with a coroutine still waiting on it.
        // Rejecting it and turning the loop briefly lets that coroutine move on while the terminal
        // still exists.
        for (QDialog* d : viewkit::openDialogs()) d->reject();
        testsupport::spinFor(std::chrono::milliseconds(20));
    }

    // Looks the product up once and adds it one unit at a time, so units = 2 is two separate adds,
    // as two taps would be.
    void addToCart(const std::string& id, int units = 1) {
        const Product p = t.product(id);
        for (int i = 0; i < units; ++i) t.cart().addToCart(p, {});
    }
    // The assertion returns from this helper only, not from the test: a missing button is reported
    // as a failure and the test goes on to its next line.
    static void click(QWidget* d, const QString& name, int times = 1) {
        auto* b = d->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        for (int i = 0; i < times; ++i) b->click();
    }
    // Takes a member pointer so that pay() and sendOrderToKitchen() share one way of being run.
    // The flag is passed by reference to the fixture's done, which outlives the call; a local here
    // would be gone before the coroutine ends.
    void start(QCoro::Task<void> (SalesCheckout::*action)()) {
        done = false;
        // The lambda has no captures on purpose: the closure is a temporary that dies with this
        // statement, while parameters are kept in the coroutine's frame across its suspensions.
        [](SalesCheckout* c, QCoro::Task<void> (SalesCheckout::*a)(), bool& flag) -> QCoro::Task<void> {
            co_await (c->*a)();
            flag = true;
        }(checkout, action, done);
    }
    bool finished() {
        return testsupport::spinUntil([&] { return done; }, std::chrono::seconds(20));
    }

    std::vector<cloud::DocumentSnapshot> orders() { return t.cloud.docs("orders"); }
    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value.
    // With no order it returns an empty map, so the caller's field checks fail instead of reading
    // front() of an empty vector.
    cloud::Map onlyOrder() {
        auto all = orders();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? cloud::Map{} : all.front().data();
    }
    cloud::Map registerDoc(const std::string& id) {
        return testsupport::await(t.cloud.db->collection("registers").doc(id).get()).data();
    }
    // Polls for up to ten seconds, since the list is filled by the watch and can lag behind the
    // stored order. A state other than OrdersLoaded counts as not there yet.
    bool inLiveList(const std::string& orderId) {
        return testsupport::spinUntil(
            [&] {
                const auto* loaded = std::get_if<OrdersLoaded>(&t.scope.get<OrderCubit>().state());
                if (!loaded) return false;
                for (const auto& o : loaded->orders)
                    if (o.id == orderId) return true;
                return false;
            },
            std::chrono::seconds(10));
    }
};

TEST_F(CheckoutFixture, CountedCashWithChangeInPesosAndDollars) {
    t.openSession("caja-1");
    addToCart("prod-hamburguesa", 2);  // 2 x 89
    addToCart("prod-refresco");        // 25 -> 203
    start(&SalesCheckout::pay);
    auto* cash = testsupport::waitForDialog<CashCountDialog>();
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->kind(), CashCountDialog::Kind::received);
    click(cash, "CountPlus_100");
    click(cash, "CountPlus_dollar1", 6);  // 6 x 17.50 = 105 -> 205
    click(cash, "ConfirmButton");
    // Both counts use the same dialog class, so the kind is what tells the second from the first.
    // It is asserted fatally because the clicks below would otherwise count into the wrong dialog.
    auto* change = testsupport::waitForDialog<CashCountDialog>();
    ASSERT_TRUE(change);
    ASSERT_EQ(change->kind(), CashCountDialog::Kind::change);
    // 205 received less 203 due leaves 2, so a single piece of 2 settles the change; it is stored
    // as one coin2 in the order's changeBreakdown.
    click(change, "CountPlus_2");
    click(change, "ConfirmButton");
    ASSERT_TRUE(finished());

    const cloud::Map order = onlyOrder();
    EXPECT_DOUBLE_EQ(order.get("total").toDouble(), 203);
    EXPECT_DOUBLE_EQ(order.get("cashReceived").toDouble(), 205);
    EXPECT_DOUBLE_EQ(order.get("cashChange").toDouble(), 2);
    EXPECT_EQ(order.get("paymentStatus").stringOr(""), "paid");
    EXPECT_EQ(order.get("clientId").stringOr(""), "cli-0001");
    EXPECT_EQ(order.get("changeBreakdown")["coin2"].intOr(-1), 1);
    const cloud::Map reg = registerDoc("caja-1");
    // The breakdown holds numbers of pieces, not amounts: one bill of 100 and six one-dollar
    // pieces, although the six are worth 105 pesos.
    EXPECT_EQ(reg.get("cashBreakdown")["bill100"].intOr(-1), 1);
    EXPECT_EQ(reg.get("cashBreakdown")["dollar1"].intOr(-1), 6);
    EXPECT_TRUE(inLiveList(order.get("id").stringOr("")));
    // Reset for the next sale: empty cart, no customer, option editor reset, takeaway to the register's default.
    EXPECT_TRUE(t.cart().state().items.empty());
    EXPECT_FALSE(contact);
    EXPECT_EQ(editorResets, 1);
    EXPECT_FALSE(takeaway);
}

// With requireCashBreakdown off, pay() opens LightPaymentModal instead of the CashCountDialog
// pair. The base SetUp has to run first because it creates the checkout and the hooks; these tests
// then start with a session already open.
struct LightFixture : CheckoutFixture {
    void SetUp() override {
        CheckoutFixture::SetUp();
        t.setRegisterField("caja-1", "requireCashBreakdown", false);
        t.openSession("caja-1");
    }
};

TEST_F(LightFixture, CardWithCreditPrintsTheReceipt) {
    addToCart("prod-hamburguesa");
    addToCart("prod-refresco");  // 114
    start(&SalesCheckout::pay);
    auto* m = testsupport::waitForDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    click(m, "MethodChip_card");
    click(m, "CardType_credit");
    click(m, "ConfirmButton");
    ASSERT_TRUE(finished());
    const cloud::Map order = onlyOrder();
    EXPECT_EQ(order.get("paymentStatus").stringOr(""), "paid");
    // The form code depends on the choice in the modal: a credit card is stored as 04, while the
    // transfer test expects 03.
    EXPECT_EQ(order.get("paymentForm").stringOr(""), "04");
    EXPECT_EQ(order.get("paymentMethod").stringOr(""), "card");
    EXPECT_TRUE(order.get("printKitchenOnly") == cloud::Value(true));
    // The card type is kept on the separate payment document, not looked for on the order.
    const auto payments = t.cloud.docs("order-payments");
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].data().get("cardType").stringOr(""), "credit");
    // Card payments move no cash.
    EXPECT_TRUE(t.cloud.docs("register-transactions").empty());
    // Asserted fatally because back() on an empty list is undefined. It is not polled either: the
    // receipt must have been recorded by the time pay() completes.
    ASSERT_FALSE(printer.documents().empty());
    EXPECT_EQ(printer.documents().back().printer, "EPSON_TM");
    EXPECT_TRUE(printer.documents().back().data.contains("Tarjeta"));
    EXPECT_TRUE(inLiveList(order.get("id").stringOr("")));
    EXPECT_TRUE(t.cart().state().items.empty());
}

TEST_F(LightFixture, TransferNeedsAReference) {
    addToCart("prod-refresco");
    start(&SalesCheckout::pay);
    auto* m = testsupport::waitForDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    click(m, "MethodChip_transfer");
    auto* confirm = m->findChild<QPushButton*>("ConfirmButton");
    EXPECT_FALSE(confirm->isEnabled());
    // Clicking a disabled button emits nothing, so the modal stays open and the same sale
    // continues below once a reference is typed.
    confirm->click();  // refused: nothing is recorded
    // Gives a wrongly sent request time to show up; checking at once could pass before it arrived.
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(orders().empty());
    // The keys build text digit by digit, so 4, 4, 1 must be stored as the string 441.
    for (const char* k : {"4", "4", "1"}) m->pad()->findChild<QPushButton*>(QString("NumpadKey_") + k)->click();
    click(m, "ConfirmButton");
    ASSERT_TRUE(finished());
    const auto payments = t.cloud.docs("order-payments");
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].data().get("referenceNumber").stringOr(""), "441");
    EXPECT_EQ(onlyOrder().get("paymentForm").stringOr(""), "03");
}

TEST_F(LightFixture, CashInDollars) {
    addToCart("prod-hamburguesa");  // 89
    start(&SalesCheckout::pay);
    auto* m = testsupport::waitForDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    // The action key switches the entry to dollars, and the loop turns before the digit is pressed
    // so that the 6 is read as dollars and not as pesos.
    m->pad()->findChild<QPushButton*>("NumpadKey_Action")->click();  // USD
    testsupport::spinFor(std::chrono::milliseconds(20));
    m->pad()->findChild<QPushButton*>("NumpadKey_6")->click();  // 6 x 17.50 = 105
    click(m, "ConfirmButton");
    ASSERT_TRUE(finished());
    const cloud::Map order = onlyOrder();
    EXPECT_EQ(order.get("paymentStatus").stringOr(""), "paid");
    EXPECT_DOUBLE_EQ(order.get("cashReceived").toDouble(), 105);
    // 105 received less 89 due gives 16 of change, in pesos although the customer paid in dollars.
    EXPECT_DOUBLE_EQ(order.get("cashChange").toDouble(), 16);
    const auto tx = t.cloud.docs("register-transactions");
    ASSERT_EQ(tx.size(), 1u);
    // The register movement is the net amount kept, 105 - 16 = 89, not the cash handed over.
    EXPECT_DOUBLE_EQ(tx[0].data().get("amount").toDouble(), 89);
    EXPECT_TRUE(inLiveList(order.get("id").stringOr("")));
}

TEST_F(LightFixture, RefusedPaymentLeavesTheOrderPending) {
    addToCart("prod-hamburguesa");
    // The register's session closes between the sale and its cash payment: the function refuses the payment.
    const auto token =
        t.cloud.provider->signInWithPassword(testterminal::kCashierEmail, testterminal::kCashierPassword).idToken;
    // Closed directly in the database, after the fixture opened it, so the terminal goes through
    // the sale as usual and the refusal comes only with the payment.
    for (const auto& s : t.cloud.docs("register-sessions"))
        testsupport::await(t.cloud.db->doc(s.path()).update(cloud::Map{{"status", "closed"}}));
    // Created before the action starts, since it records only notices shown after it connects.
    Notices notices(t.screen.window());
    // Set away from its initial false so the check at the end can tell "left alone" from "reset".
    // It also brings up the order details before the payment modal.
    takeaway = true;
    start(&SalesCheckout::pay);
    auto* details = testsupport::waitForDialog<OrderDetailsDialog>();
    ASSERT_TRUE(details);
    click(details, "SendButton");
    auto* m = testsupport::waitForDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    click(m, "QuickAmount_1");  // $100
    click(m, "ConfirmButton");
    ASSERT_TRUE(finished());
    const cloud::Map order = onlyOrder();
    // The sale and its payment are separate steps: the order stays recorded when the payment is
    // refused, so the cart is emptied as well, and selling the same lines again would make a
    // second order.
    EXPECT_EQ(order.get("paymentStatus").stringOr(""), "pending");
    EXPECT_TRUE(notices.waitFor("La orden quedó pendiente de pago: La caja no tiene una sesión abierta."))
        << notices.texts.join(" | ").toStdString();
    EXPECT_TRUE(t.cart().state().items.empty());
    EXPECT_TRUE(takeaway);  // unchanged after a refused payment
    EXPECT_TRUE(t.cloud.docs("register-transactions").empty());
    EXPECT_TRUE(inLiveList(order.get("id").stringOr("")));
    (void)token;
}

TEST_F(CheckoutFixture, KitchenOrderWithTableAndNotes) {
    addToCart("prod-refresco", 2);
    Notices notices(t.screen.window());
    start(&SalesCheckout::sendOrderToKitchen);
    auto* d = testsupport::waitForDialog<OrderDetailsDialog>();
    ASSERT_TRUE(d);
    // The chip supplies the letter and the dash, the keys only digits: M, then 1 and 2, gives
    // M-12.
    click(d, "PrefixChip_M");
    click(d, "RefKey_1");
    click(d, "RefKey_2");
    // Spaces on both ends check that the notes are trimmed before they are stored.
    d->notesField()->setPlainText("  sin hielo ");
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(testsupport::saveScreen(d->grabWithOpener(), "order_details_dialog_1280x720"));
    click(d, "SendButton");
    ASSERT_TRUE(finished());
    const cloud::Map order = onlyOrder();
    EXPECT_EQ(order.get("tableOrCustomerName").stringOr(""), "M-12");
    EXPECT_EQ(order.get("notes").stringOr(""), "sin hielo");
    EXPECT_EQ(order.get("paymentStatus").stringOr(""), "pending");
    // The fixture starts with cli-0001 selected, so null here shows the customer was left out, not
    // that none was chosen. The selection is still cleared afterwards.
    EXPECT_TRUE(order.get("clientId").isNull());  // the kitchen order carries no customer
    EXPECT_TRUE(notices.waitFor("📋 Orden enviada a cocina (Mesa: M-12)"));
    EXPECT_TRUE(t.cart().state().items.empty());
    EXPECT_FALSE(contact);
    EXPECT_TRUE(inLiveList(order.get("id").stringOr("")));
}

// No dialog is answered here: both actions must end by themselves. No session was opened either,
// so the notice also shows that the empty cart is what pay() reports. The two messages differ,
// which lets one recorder tell them apart.
TEST_F(CheckoutFixture, ChecksComeFirst) {
    Notices notices(t.screen.window());
    start(&SalesCheckout::pay);  // empty cart
    ASSERT_TRUE(finished());
    EXPECT_TRUE(notices.waitFor("El carrito está vacío. Agrega productos antes de pagar."));
    start(&SalesCheckout::sendOrderToKitchen);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(notices.waitFor("El carrito está vacío. Agrega productos primero."));
    EXPECT_TRUE(orders().empty());
}

}  // namespace
