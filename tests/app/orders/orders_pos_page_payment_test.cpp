// The orders view's payments on the real local cloud: a payment records its movement, prints and moves the
// card; counted cash is taken in cents through the real dialogs; a refused payment says why; pending orders
// are paid and finished with the change counted from the register.
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"
#include "features/pos/presentation/payment/modal_card.h"
#include "orders_page_fixture.h"
#include "support/app_style.h"
#include "support/clipping.h"
#include "viewkit/dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

using ordersview::Column;

// Calls submitPayment with hand-made captures, so the recording, printing and card moves are
// checked without the dialogs. One order is paid in full by card, the other in two cash payments.
TEST_F(OrdersPageTest, PaymentsRecordPrintAndMoveTheCard) {
    const std::string byCard = placePending(80);
    const std::string cents = placePending(41.25);
    finish(byCard);
    finish(cents);
    openPage();
    ASSERT_TRUE(cardIn(byCard, Column::toPay));
    ASSERT_TRUE(cardIn(cents, Column::toPay));
    // The id comes from the document's path and is set after parsing. The optional is dereferenced
    // unchecked, so the register must be in the seed.
    auto caja = [&](const std::string& id) {
        Caja c = Caja::fromJson(*cloud_.store->get("registers/" + id));
        c.id = id;
        return c;
    };

    // By card on the card terminal: no cash keys, the receipt names the method.
    ordersview::PaymentCapture credit;
    credit.amount = 80;
    credit.method = "card";
    credit.paymentForm = "04";
    credit.cardType = "credit";
    credit.referenceNumber = "V-9";
    testsupport::await(page_->submitPayment(card_(byCard), caja("tarjeta-1"), credit));
    ASSERT_TRUE(snackShows("✅ Pago registrado correctamente."));
    ASSERT_TRUE(cardIn(byCard, Column::paid));
    EXPECT_EQ(stored(byCard).get("paymentStatus"), cloud::Value("paid"));
    ASSERT_EQ(spooler_.documents().size(), 1u);
    EXPECT_EQ(spooler_.documents()[0].printer, "Caja");
    viewkit::SnackBarHost::of(page_)->clear();

    // 41.25 in cash: 41 whole pesos first (an account statement for the 0.25 left), then the cents.
    ordersview::PaymentCapture cash;
    // Cash is asked for in whole pesos while at least one is owed: 41.25 gives 41 and leaves 0.25
    // for a second payment.
    cash.amount = ordersview::cashDue(41.25);
    EXPECT_DOUBLE_EQ(cash.amount, 41);
    cash.method = "cash";
    cash.paymentForm = "01";
    cash.received = 50;
    cash.change = 9;
    cash.cashBreakdown = CashBreakdown{.bill50 = 1}.toJson();
    // The pieces add up to the change: 5 + 2 × 2 = 9, which is 50 − 41.
    cash.changeBreakdown = CashBreakdown{.coin5 = 1, .coin2 = 2}.toJson();
    testsupport::await(page_->submitPayment(card_(cents), caja("caja-1"), cash));
    // Comparing doubles with == works here because 41.25, 41 and 0.25 are all exact in binary. The
    // wait is also needed before the next capture, which takes its amount from the card.
    ASSERT_TRUE(testsupport::spinUntil([&] { return card_(cents).outstandingBalance() == 0.25; }, 10s));
    EXPECT_TRUE(cardIn(cents, Column::toPay));
    // At 17.50 pesos a dollar, 0.25 is about 0.014 dollars, shown as 0.01.
    EXPECT_EQ(card(cents)->findChild<QLabel*>("orderPending")->text(), "Pendiente: $0.25 MXN  /  $0.01 USD");
    ASSERT_EQ(spooler_.documents().size(), 2u);

    ordersview::PaymentCapture rest;
    // Below one peso cashDue returns the cents themselves; rounding down again would give 0 and
    // the order could never be settled in cash.
    rest.amount = ordersview::cashDue(card_(cents).outstandingBalance());
    EXPECT_DOUBLE_EQ(rest.amount, 0.25);
    rest.method = "cash";
    rest.paymentForm = "01";
    // The coin is worth 0.75 more than the amount and no change is recorded. The movements checked
    // below still follow the amounts, 41 + 0.25 = 41.25, not the coins received.
    rest.received = 1;
    rest.change = 0;
    rest.cashBreakdown = CashBreakdown{.coin1 = 1}.toJson();
    testsupport::await(page_->submitPayment(card_(cents), caja("caja-1"), rest));
    ASSERT_TRUE(cardIn(cents, Column::paid));
    EXPECT_DOUBLE_EQ(stored(cents).get("totalPaid").numberOr(0), 41.25);
    EXPECT_EQ(stored(cents).get("paymentStatus"), cloud::Value("paid"));
    EXPECT_DOUBLE_EQ(sumOfRows(cloud_, "saleId", cents), 41.25);  // the drawer took exactly what was owed
}

// On the counted-cash register, through the real dialogs: the change is the excess rounded up to whole pesos,
// dollars taken at the organisation's price. Whatever the payments record, the drawer nets (received less
// change) exactly what the register's rows add up to: the payments' amounts and their roundings.
TEST_F(OrdersPageTest, CountedCashInCentsThroughTheDialogs) {
    // Amounts chosen to need rounding: 41.50 leaves cents after the first payment, and 52 can't be
    // matched exactly with dollars at 17.50.
    const std::string cents = placePending(41.5);
    const std::string dollars = placePending(52);
    finish(cents);
    finish(dollars);
    openPage();
    ASSERT_TRUE(cardIn(cents, Column::toPay));
    ASSERT_TRUE(cardIn(dollars, Column::toPay));
    auto dialog = [](const char* name) {
        QDialog* found = nullptr;
        testsupport::spinUntil(
            [&] {
                for (QDialog* d : viewkit::openDialogs())
                    if (d->objectName() == name && d->isVisible()) found = d;
                return found != nullptr;
            },
            10s);
        return found;
    };
    auto text = [](QDialog* d, const char* name) { return d->findChild<QLabel*>(name)->text(); };
    // An ASSERT inside a lambda leaves only the lambda, so the test continues after a failure
    // here. The enabled check matters because clicking a disabled button does nothing, and the
    // cause would surface later as a missing dialog.
    auto tap = [](QDialog* d, const QString& name) {
        auto* b = d->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    };
    // One payment from the tap on the card to the balance it leaves. Steps run in order and build
    // on each other: the second pays the 0.50 left by the first.
    struct Step {
        std::string order;
        std::vector<const char*> counted;  // keys tapped in "Pago en Efectivo"
        const char* due;
        const char* changeToGive;         // "" when no change dialog
        std::vector<const char*> handed;  // keys tapped in "Devolver Cambio"
        const char* status;
        double balanceAfter;
    };
    const std::vector<Step> steps{
        // 41.50: 41 first, a 50 bill, 9 back in coins; 0.50 stays owed.
        {cents, {"50"}, "$41.00", "$9.00", {"5", "2", "2"}, "Listo para entregar $0.00", 0.5},
        // Only cents owed: a 1-peso coin, and its 0.50 of change rounded up to the coin itself.
        {cents, {"1"}, "$0.50", "$1.00", {"1"}, "Listo para entregar $0.00", 0},
        // 3 dollars at 17.50 are 52.50 for 52: 0.50 back rounded up to a peso.
        {dollars, {"dollar1", "dollar1", "dollar1"}, "$52.00", "$1.00", {"1"}, "Listo para entregar $0.00", 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.due);
        // Each step ends with the same success text, so a bar left from the previous step would
        // pass the check before this payment was recorded.
        viewkit::SnackBarHost::of(page_)->clear();
        // The card and its button are looked up on each poll, so a card that is briefly missing
        // only prolongs the wait.
        ASSERT_TRUE(testsupport::spinUntil([&] { return button(card(st.order), "payOrderButton") != nullptr; }, 10s));
        button(card(st.order), "payOrderButton")->click();
        QDialog* cash = dialog("CashBreakdownDialog");
        ASSERT_NE(cash, nullptr);
        EXPECT_EQ(text(cash, "AmountToPay"), st.due);
        // Each tap adds one piece, so a key listed three times counts three of that denomination.
        for (const char* key : st.counted) tap(cash, QString("CountPlus_") + key);
        tap(cash, "ConfirmButton");
        QDialog* back = dialog("ChangeBreakdownDialog");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(text(back, "ChangeToGive"), st.changeToGive);
        for (const char* key : st.handed) tap(back, QString("CountPlus_") + key);
        EXPECT_EQ(text(back, "StatusLine"), st.status);
        tap(back, "ConfirmButton");
        ASSERT_TRUE(snackShows("✅ Pago registrado correctamente."));
        // The next step on the same order takes its amount due from the card, so the new balance
        // has to be on the page before the loop goes on.
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return card_(st.order).outstandingBalance() == st.balanceAfter; }, 10s))
            << card_(st.order).outstandingBalance();
    }
    ASSERT_TRUE(cardIn(cents, Column::paid));
    ASSERT_TRUE(cardIn(dollars, Column::paid));
    // Checks the drawer against the books. For the 41.50 order the drawer keeps (50 − 9) + (1 − 1)
    // = 41, and the rows give 41.50 − 0.50 = 41. For the 52 order it keeps 52.50 − 1 = 51.50, and
    // the rows give 52 − 0.50 = 51.50.
    for (const std::string& id : {cents, dollars}) {
        double drawer = 0, rounding = 0;
        for (const auto& p : cloud_.docs("order-payments", {{"orderId", cloud::Op::Eq, id}})) {
            drawer += p.get("cashReceived").numberOr(0) - p.get("changeGiven").numberOr(0);
            rounding += p.get("roundingMXN").numberOr(0);
        }
        EXPECT_NEAR(rounding, -0.5, 1e-9) << id;  // the 0.50 rounded in the customer's favour
        EXPECT_NEAR(drawer, sumOfRows(cloud_, "saleId", id) + rounding, 1e-9) << id;
        // The rounding row names its order under orderRef, so the sums by saleId leave it out. Its
        // amount is a positive 0.5 while the payment carries −0.5; the order paid in two parts has
        // one such row too, as its first payment needed no rounding.
        const auto rows = cloud_.docs("register-transactions", {{"orderRef", cloud::Op::Eq, id}});
        ASSERT_EQ(rows.size(), 1u) << id;
        EXPECT_EQ(rows[0].get("type").stringOr(""), "rounding");
        EXPECT_EQ(rows[0].get("category").stringOr(""), "redondeo");
        EXPECT_DOUBLE_EQ(rows[0].get("amount").numberOr(0), 0.5);
    }
    EXPECT_NEAR(sumOfRows(cloud_, "saleId", cents), 41.5, 1e-9);
    EXPECT_NEAR(sumOfRows(cloud_, "saleId", dollars), 52, 1e-9);
    const auto paidInDollars = cloud_.docs("order-payments", {{"orderId", cloud::Op::Eq, dollars}});
    ASSERT_EQ(paidInDollars.size(), 1u);
    // Dollars are recorded at their peso value: 3 × 17.50 = 52.50.
    EXPECT_DOUBLE_EQ(paidInDollars[0].get("cashReceived").numberOr(0), 52.5);
    EXPECT_DOUBLE_EQ(paidInDollars[0].get("changeGiven").numberOr(0), 1);
}

// Offers 45 for an order that owes 30. The capture is handed to submitPayment directly, so the
// refusal tested is the one that comes back after the payment is submitted.
TEST_F(OrdersPageTest, ARefusedPaymentSaysWhyAndKeepsTheBalance) {
    const std::string id = placePending(30);
    finish(id);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::toPay));
    Caja caja = Caja::fromJson(*cloud_.store->get("registers/tarjeta-1"));
    caja.id = "tarjeta-1";
    ordersview::PaymentCapture tooMuch;
    tooMuch.amount = 45;
    tooMuch.method = "card";
    tooMuch.paymentForm = "28";
    tooMuch.cardType = "debit";
    testsupport::await(page_->submitPayment(card_(id), caja, tooMuch));
    ASSERT_TRUE(snackShows("No se pudo registrar el pago: El monto excede el saldo pendiente."));
    // A refusal must print nothing; a receipt here would vouch for money that was never recorded.
    EXPECT_TRUE(spooler_.documents().empty());
    EXPECT_TRUE(cardIn(id, Column::toPay));
    auto* pay = button(card(id), "payOrderButton");
    ASSERT_TRUE(pay);
    // The button has to be usable again after the refusal, or the cashier couldn't retry with a
    // correct amount.
    EXPECT_TRUE(pay->isEnabled());
    EXPECT_DOUBLE_EQ(card_(id).outstandingBalance(), 30);
}

// Two writers touch the same order: the page sets the customer while a payment arrives from
// elsewhere. The page started from an unpaid order, so writing that whole order back would undo
// the payment; the test passes only if the assignment leaves the payment's fields alone.
TEST_F(OrdersPageTest, AssignACustomerWhileAPaymentLands) {
    const std::string id = placePending(60);
    finish(id);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::toPay));
    // Shows that the order starts without a customer, so the label found at the end must come from
    // the assignment.
    EXPECT_EQ(card(id)->findChild<QLabel*>("orderClient"), nullptr);
    button(card(id), "assignClientButton")->click();
    QAbstractButton* row = nullptr;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // The picker is looked for on the navigator's top page, which may not be there yet,
            // hence the null check on each poll.
            row = nav_->top() ? nav_->top()->findChild<QAbstractButton*>("ContactRow_cli-0001") : nullptr;
            return row != nullptr;
        },
        10s));

    // While the picker is open, another terminal records the payment of the whole balance.
    FunctionResult r = testsupport::await(sales().createPayment(cloud::Map{{"orgId", "org-demo"},
                                                                           {"branchId", "suc-centro"},
                                                                           {"saleId", id},
                                                                           {"registerId", "tarjeta-1"},
                                                                           {"amount", 60.0},
                                                                           {"paymentForm", "03"},
                                                                           {"paymentMethod", "transfer"},
                                                                           {"changeGiven", 0.0},
                                                                           {"cardType", cloud::Value()},
                                                                           {"referenceNumber", "SPEI-1"}}));
    // The payment must be committed before the row is clicked; the other way round, the assignment
    // would have nothing to overwrite.
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    row->click();

    // Both survive: the customer the cashier picked and the payment the function wrote.
    ASSERT_TRUE(testsupport::spinUntil([&] { return stored(id).get("clientId") == cloud::Value("cli-0001"); }, 10s));
    // Read after the customer has reached the store, since only then would an overwritten payment
    // show.
    EXPECT_EQ(stored(id).get("paymentStatus"), cloud::Value("paid"));
    EXPECT_DOUBLE_EQ(stored(id).get("totalPaid").numberOr(0), 60.0);
    ASSERT_TRUE(cardIn(id, Column::paid));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // The store is updated before the card is sure to show it, so the card is looked up
            // again on each poll.
            auto* client = card(id) ? card(id)->findChild<QLabel*>("orderClient") : nullptr;
            return client && client->toolTip() == "Cliente: Comercial del Norte";
        },
        10s));
    EXPECT_EQ(button(card(id), "assignClientButton"), nullptr);  // a card with a customer offers no assignment
}

// The order was paid with no change owed, so finishing takes one tap and no dialog. The stored
// order is compared as a whole, which also catches a field the test doesn't name.
TEST_F(OrdersPageTest, FinishWithoutChangeWritesOnlyTheStatus) {
    const std::string id = placePaid(100);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::inProgress));
    // Taken before the tap, as the reference for the comparison below.
    const cloud::Map before = stored(id);
    button(card(id), "finishOrderButton")->click();
    ASSERT_TRUE(cardIn(id, Column::paid));
    cloud::Map after = stored(id);
    EXPECT_EQ(after.get("status"), cloud::Value("finished"));
    // Puts the old status back, so the equality below fails on any other field that was changed,
    // added or removed.
    after.set("status", before.get("status"));
    EXPECT_EQ(after, before);  // nothing else changed
}

// Pays 125.50 with a 200 bill. The amount due is 125, the change is 75, typed as 50 + 20 + 5, and
// 0.50 stays owed, so the order ends partly paid and keeps a balance.
TEST_F(OrdersPageTest, PayAPendingOrderInCountedCash) {
    const std::string id = placePending(125.5);
    finish(id);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::toPay));
    // Measured first so that only what this payment adds is compared, whatever rows placing the
    // order may have left.
    const double before = sumOfRows(cloud_, "saleId", id);
    button(card(id), "payOrderButton")->click();

    QDialog* cash = openDialogNamed("CashBreakdownDialog");
    ASSERT_TRUE(cash);
    auto* confirm = cash->findChild<QPushButton*>("ConfirmButton");
    // With nothing counted the payment can't be confirmed; one 200 bill covers the 125 due and
    // enables the button.
    EXPECT_FALSE(confirm->isEnabled());
    typeCount(cash, "200", "1");
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();

    QDialog* change = openDialogNamed("ChangeBreakdownDialog");
    ASSERT_TRUE(change);
    typeCount(change, "50", "1");
    typeCount(change, "20", "1");
    typeCount(change, "5", "1");
    auto* give = change->findChild<QPushButton*>("ConfirmButton");
    ASSERT_TRUE(give->isEnabled());
    give->click();

    ASSERT_TRUE(snackShows("✅ Pago registrado correctamente."));
    const cloud::Map o = stored(id);
    // The total paid grows by the amount due, not by the 200 handed over; the cash and its change
    // are kept on the payment itself.
    EXPECT_DOUBLE_EQ(o.get("totalPaid").numberOr(0), 125.0);
    EXPECT_EQ(o.get("paymentStatus"), cloud::Value("partial"));
    EXPECT_DOUBLE_EQ(sumOfRows(cloud_, "saleId", id) - before, 125.0);
    const auto payments = cloud_.docs("order-payments", {{"orderId", cloud::Op::Eq, id}});
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_DOUBLE_EQ(payments[0].get("cashReceived").numberOr(0), 200.0);
    EXPECT_DOUBLE_EQ(payments[0].get("changeGiven").numberOr(0), 75.0);
    ASSERT_EQ(spooler_.documents().size(), 1u);  // the account statement for the 0.50 left
    EXPECT_TRUE(testsupport::spinUntil([&] { return card_(id).outstandingBalance() == 0.5; }, 10s));
}

// Covers the path without counted cash: with requireCashBreakdown off, the same pay button opens
// the light modal instead of the cash dialog.
TEST_F(OrdersPageTest, PayAPendingOrderByCard) {
    const std::string id = placePending(80);
    finish(id);
    // This register takes payments through the light payment modal.
    testsupport::await(
        cloud_.db->collection("registers").doc("caja-1").update(cloud::Map{{"requireCashBreakdown", false}}));
    // Opened after the register was changed, so the page starts from the new setting.
    openPage();
    ASSERT_TRUE(cardIn(id, Column::toPay));
    button(card(id), "payOrderButton")->click();
    QDialog* modal = openDialogNamed("LightPaymentModal");
    ASSERT_TRUE(modal);
    modal->findChild<QPushButton*>("MethodChip_card")->click();
    modal->findChild<QPushButton*>("CardType_credit")->click();
    modal->findChild<QPushButton*>("ConfirmButton")->click();
    ASSERT_TRUE(snackShows("✅ Pago registrado correctamente."));
    ASSERT_TRUE(cardIn(id, Column::paid));
    const auto payments = cloud_.docs("order-payments", {{"orderId", cloud::Op::Eq, id}});
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].get("paymentMethod"), cloud::Value("card"));
    EXPECT_EQ(payments[0].get("cardType"), cloud::Value("credit"));
    // Nobody types this code: it follows from the card and credit choices, and equals the one the
    // first test passes by hand for a credit card.
    EXPECT_EQ(payments[0].get("paymentForm"), cloud::Value("04"));
}

// The sale took 200 for 165 and still owes 35 of change, so finishing must first ask which pieces
// are handed back. Cancelling that question must leave the order as it was; confirming it must
// finish the order and take the pieces out of the register.
TEST_F(OrdersPageTest, FinishWithTheChangeCountedFromTheRegister) {
    // Stocks the register with 5 × 20, 5 × 10 and 5 × 5, so the 35 can be made up from what it
    // holds.
    testsupport::await(
        cloud_.db->collection("registers")
            .doc("caja-1")
            .update(cloud::Map{{"cashBreakdown", CashBreakdown{.bill20 = 5, .coin10 = 5, .coin5 = 5}.toJson()}}));
    Sale s;
    // Written by hand because placePaid can't leave change owing; the number lies well above those
    // the fixture's counter reaches.
    s.id = "1700000009001";
    s.orgId = "org-demo";
    s.branchId = "suc-centro";
    s.cajaId = "caja-1";
    s.warehouseId = "alm-centro";
    s.type = "Efectivo";
    s.products = {line("prod-hamburguesa", "Hamburguesa clásica", 165, 1, "cat-hamb")};
    s.total = 165;
    s.totalPaid = 165;
    s.cashReceived = 200.0;
    s.cashChange = 0.0;
    // 200 received less 165 is 35. With cashChange at 0, none of it has been handed back yet.
    s.changeRemaining = 35;
    s.paymentMethod = "cash";
    s.paymentForm = "01";
    s.cashBreakdown = CashBreakdown{.bill200 = 1};
    s.timestamp = corvane::DateTime::now();
    s.createdBy = SaleCreatedBy{"Ana EMP-0001", "EMP-0001"};
    FunctionResult r = testsupport::await(sales().createSale(s));
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    const std::string id = r.get("createdSaleId").asString();
    openPage();
    ASSERT_TRUE(cardIn(id, Column::inProgress));
    EXPECT_EQ(card(id)->findChild<QLabel*>("orderChange")->text(), "Cambio: $35.00");
    // Read after the sale, so whatever the sale did to the count is already included and the
    // differences below belong to the finishing alone.
    const CashBreakdown held =
        CashBreakdown::fromJson(cloud_.store->get("registers/caja-1")->get("cashBreakdown").asMap());

    // Closing the change dialog writes nothing.
    button(card(id), "finishOrderButton")->click();
    QDialog* change = openDialogNamed("ChangeBreakdownDialog");
    ASSERT_TRUE(change);
    change->reject();
    // There is no event to wait for when nothing should happen, so the event loop runs for a while
    // to let an unwanted write show itself.
    testsupport::spinFor(300ms);
    EXPECT_EQ(stored(id).get("status"), cloud::Value("pending"));

    button(card(id), "finishOrderButton")->click();
    // The dialog rejected above is no longer visible, so the lookup finds the newly opened one.
    change = openDialogNamed("ChangeBreakdownDialog");
    ASSERT_TRUE(change);
    // One piece of each: 20 + 10 + 5 = 35, the whole change owed.
    typeCount(change, "20", "1");
    typeCount(change, "10", "1");
    typeCount(change, "5", "1");
    change->findChild<QPushButton*>("ConfirmButton")->click();
    ASSERT_TRUE(cardIn(id, Column::paid));
    EXPECT_EQ(stored(id).get("status"), cloud::Value("finished"));
    // The pieces are recorded twice, on the order as its change and in the register as one less of
    // each denomination; both sides must agree.
    EXPECT_EQ(CashBreakdown::fromJson(stored(id).get("changeBreakdown").asMap()),
              (CashBreakdown{.bill20 = 1, .coin10 = 1, .coin5 = 1}));
    const CashBreakdown after =
        CashBreakdown::fromJson(cloud_.store->get("registers/caja-1")->get("cashBreakdown").asMap());
    EXPECT_EQ(after.bill20, held.bill20 - 1);
    EXPECT_EQ(after.coin10, held.coin10 - 1);
    EXPECT_EQ(after.coin5, held.coin5 - 1);
}

// While the organisation is not known (its read failed), the orders view makes up no dollar price: the card
// owes pesos only, "Pago en Efectivo" shows no price and takes no dollars, and the receipt carries no dollar
// equivalent.
TEST_F(OrdersPageTest, WithoutTheOrganisationNoDollarPriceIsMadeUp) {
    const std::string id = placePending(114);
    finish(id);
    // Removed before the page opens, so the page never has an organisation to take a price from.
    testsupport::await(cloud_.db->collection("organizations").doc("org-demo").remove());
    openPage();
    ASSERT_TRUE(cardIn(id, Column::toPay));
    // Waits for the failed read itself; checking earlier could pass merely because the price was
    // still loading.
    ASSERT_TRUE(testsupport::spinUntil([&] { return scope_.get<OrganizationCubit>().is<OrganizationError>(); }, 10s));
    EXPECT_EQ(card(id)->findChild<QLabel*>("orderPending")->text(), "Pendiente: $114.00 MXN");

    button(card(id), "payOrderButton")->click();
    QDialog* cash = openDialogNamed("CashBreakdownDialog");
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->findChild<QLabel*>("DollarPriceLine")->text(), kNoDollarPrice);
    // The line is still in the dialog, only hidden; a missing label would make this a null
    // dereference.
    EXPECT_FALSE(cash->findChild<QLabel*>("UsdLine")->isVisible());
    EXPECT_FALSE(cash->findChild<QWidget*>("CountPlus_dollar1")->isEnabled());
    testsupport::saveScreen(cash, "cash_breakdown_dialog_no_dollar_price");
    // Counts exactly 100 + 10 + 2 × 2 = 114, so no change is due and the success message follows
    // without a change dialog.
    typeCount(cash, "100", "1");
    typeCount(cash, "10", "1");
    typeCount(cash, "2", "2");
    auto* confirm = cash->findChild<QPushButton*>("ConfirmButton");
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
    ASSERT_TRUE(snackShows("✅ Pago registrado correctamente."));
    ASSERT_FALSE(spooler_.documents().empty());
    // Latin-1 turns each byte into one character, so printer control bytes can't break the
    // decoding, and the texts searched for are plain ASCII.
    const QString receipt = QString::fromLatin1(spooler_.documents().back().data);
    // Finding the amount first proves the receipt is readable, which gives the missing dollar text
    // below its meaning.
    EXPECT_TRUE(receipt.contains("114.00")) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains("Equivalente USD")) << receipt.toStdString();
}
