// The orders view's rules: columns, day filter, grouping of lines, card texts, the payment request and
// the receipts its actions print.
#include "features/orders/presentation/pages/orders_view_rules.h"
#include "support/entity_builders.h"

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;
using namespace ordersview;

namespace {

// A fixed day keeps the rules independent of the clock of the machine that runs them.
const QDate kDay(2026, 3, 1);
const QDateTime kNoon(kDay, QTime(12, 0), Qt::LocalTime);

// Builds an order at 9:00 on the fixed day unless a time is given. Order number, payment status
// and payment method are left unset, and several tests below depend on that.
SaleOrder order(const std::string& id, const std::string& status, double total, double paid,
                QDateTime at = QDateTime(kDay, QTime(9, 0), Qt::LocalTime)) {
    SaleOrder o;
    o.id = id;
    o.status = status;
    o.total = total;
    o.totalPaid = paid;
    o.source = "POS";
    o.timestamp = corvane::DateTime::fromQDateTime(at);
    return o;
}

// Keeps the order of the list, so comparing ids checks the sorting as well as the membership. The
// columns hold pointers, so the orders must outlive them.
std::vector<std::string> ids(const std::vector<const SaleOrder*>& list) {
    std::vector<std::string> out;
    for (const auto* o : list) out.push_back(o->id);
    return out;
}

using testsupport::build::product;

}  // namespace

TEST(OrdersColumns, StatusAndBalanceChooseTheColumn) {
    struct Case {
        std::string status;
        double total, paid;
        std::optional<std::string> paymentStatus;
        std::optional<Column> column;
    };
    // Status is matched without regard to case or outer spaces. Pending and new stay in progress
    // even when fully paid; finished, completed and delayed are split by what is owed; an unlisted
    // status such as "ready" gets no column. A payment status of "paid" outweighs the sums, here
    // 80 against 50.
    const std::vector<Case> cases{
        {" Pending ", 50, 0, std::nullopt, Column::inProgress},
        {"NEW", 50, 50, std::nullopt, Column::inProgress},
        {"finished", 50, 20, std::nullopt, Column::toPay},
        {"Completed", 50, 50, std::nullopt, Column::paid},
        {"Delayed", 50, 50, std::nullopt, Column::paid},
        {"delayed", 50, 10, std::nullopt, Column::toPay},
        {"finished", 80, 50, std::string("paid"), Column::paid},  // "paid" owes nothing
        {"ready", 50, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SaleOrder o = order("o", c.status, c.total, c.paid);
        o.paymentStatus = c.paymentStatus;
        EXPECT_EQ(columnOf(o), c.column) << c.status;
    }
}

TEST(OrdersColumns, TheDayHiddenCancelledAndOrder) {
    // The day runs from its first to its last millisecond, both included, with neighbours one step
    // outside each edge. The finished orders are listed in both time directions, so their sorted
    // result cannot come from the input order alone.
    std::vector<SaleOrder> list{
        order("first", "pending", 10, 0, QDateTime(kDay, QTime(0, 0, 0, 0), Qt::LocalTime)),
        order("last", "pending", 10, 0, QDateTime(kDay, QTime(23, 59, 59, 999), Qt::LocalTime)),
        order("yesterday", "pending", 10, 0, QDateTime(kDay.addDays(-1), QTime(23, 59, 59, 999), Qt::LocalTime)),
        order("tomorrow", "pending", 10, 0, QDateTime(kDay.addDays(1), QTime(0, 0), Qt::LocalTime)),
        order("cancelled", "cancelada", 10, 0),
        order("hidden", "pending", 10, 0),
        order("owe-late", "finished", 10, 0, QDateTime(kDay, QTime(11, 0), Qt::LocalTime)),
        order("owe-early", "finished", 10, 0, QDateTime(kDay, QTime(10, 0), Qt::LocalTime)),
        order("paid-early", "finished", 10, 10, QDateTime(kDay, QTime(10, 0), Qt::LocalTime)),
        order("paid-late", "finished", 10, 10, QDateTime(kDay, QTime(11, 0), Qt::LocalTime)),
        order("ready", "ready", 10, 0),
    };
    // Only the date of the given moment matters: "last" is hours after noon and still counts. The
    // set holds ids to leave out, which is how a card can vanish before its order changes.
    const Columns c = splitColumns(list, kNoon, {"hidden"});
    EXPECT_EQ(ids(c.inProgress), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(ids(c.toPay), (std::vector<std::string>{"owe-early", "owe-late"}));
    // Paid orders run newest first, the reverse of the two other columns: 11:00 stands above
    // 10:00.
    EXPECT_EQ(ids(c.paid), (std::vector<std::string>{"paid-late", "paid-early"}));

    // The next day the same list shows nothing of the day before.
    const Columns next = splitColumns(list, kNoon.addDays(1), {});
    // Midnight belongs to the day it begins, so "tomorrow" appears now. The hidden set is empty
    // this time, yet "hidden" stays away because it is dated the day before.
    EXPECT_EQ(ids(next.inProgress), (std::vector<std::string>{"tomorrow"}));
}

TEST(OrdersCard, NumberText) {
    SaleOrder o = order("abcdCD34", "pending", 0, 0);
    // Without an order number the text falls back to the last four characters of the id, with
    // their case kept.
    EXPECT_EQ(orderNumberText(o), "#CD34");
    o.orderNumber = 17;
    EXPECT_EQ(orderNumberText(o), "#17");
    // An id shorter than four characters is used whole.
    EXPECT_EQ(orderNumberText(order("ab", "pending", 0, 0)), "#ab");
}

TEST(OrdersCard, LinesGroupedByCategory) {
    // Makes two different kinds of missing category: no value gives a line without a product,
    // while an empty string gives a product whose category is empty.
    auto line = [](const std::string& id, std::optional<std::string> categoria) {
        SaleProduct l;
        l.id = id;
        l.name = id;
        if (categoria) {
            Product p;
            p.categoria = *categoria;
            l.product = p;
        }
        return l;
    };
    const std::vector<SaleProduct> lines{line("p1", "bebidas"), line("p2", " cat-x "), line("p3", std::nullopt),
                                         line("p4", "cat-x"), line("p5", "")};
    // An active inventory entry overrides the product's own category, after trimming; an inactive
    // one must be ignored. Both entries name cat7, so a wrongly used inactive entry would pull p2
    // into the first group.
    BranchInventory active;
    active.productId = "p1";
    active.categoryId = "  cat7  ";
    BranchInventory inactive;
    inactive.productId = "p2";
    inactive.categoryId = "cat7";
    inactive.active = false;
    const std::vector<BranchInventory> inventory{active, inactive};

    // p1 takes cat7 from the inventory instead of its own "bebidas". p2 falls back to its trimmed
    // "cat-x" and joins p4, and p3 and p5 share the heading for lines without a category. The
    // groups stand in the order in which p1, p2 and p3 first bring them up.
    const LineGroups withInventory = groupProductsByCategory(lines, &inventory);
    ASSERT_EQ(withInventory.size(), 3u);
    EXPECT_EQ(withInventory[0].first, "cat7");
    EXPECT_EQ(withInventory[1].first, "cat-x");
    EXPECT_EQ(withInventory[1].second.size(), 2u);
    EXPECT_EQ(withInventory[2].first, "Sin categoría");
    EXPECT_EQ(withInventory[2].second.size(), 2u);

    // A null inventory is allowed and means each line is grouped by its product's own category, so
    // p1 returns to "bebidas".
    const LineGroups withoutInventory = groupProductsByCategory(lines, nullptr);
    EXPECT_EQ(withoutInventory[0].first, "bebidas");

    Category drinks;
    drinks.id = "c1";
    drinks.name = " Bebidas ";
    Category seven;
    seven.id = " cat7";
    seven.name = "Tortas";
    Category cold;
    cold.id = "c9";
    cold.name = "Bebidas frías";
    const std::vector<Category> cats{drinks, seven, cold};
    // The key may be a name or an id, compared without outer spaces and, for names, without regard
    // to case, accented letters included. The whole name has to match: "bebidas" finds c1 and not
    // "Bebidas frías".
    ASSERT_NE(findCategory("BEBIDAS FRÍAS", cats), nullptr);
    EXPECT_EQ(findCategory("BEBIDAS FRÍAS", cats)->id, "c9");
    ASSERT_NE(findCategory("bebidas", cats), nullptr);
    EXPECT_EQ(findCategory("bebidas", cats)->id, "c1");
    EXPECT_EQ(findCategory("cat7 ", cats)->name, "Tortas");
    // The heading for lines without a category is no real category, so the result is null and
    // callers must check for it.
    EXPECT_EQ(findCategory("Sin categoría", cats), nullptr);
}

TEST(OrdersCard, LineAmountsAndTexts) {
    // A line without a carried product uses its own price: 12.5 times 3 is 37.5.
    SaleProduct bare;
    bare.price = 12.5;
    bare.quantity = 3;
    EXPECT_DOUBLE_EQ(unitPrice(bare), 12.5);
    EXPECT_DOUBLE_EQ(lineTotal(bare), 37.5);

    SaleProduct full;
    full.price = 1;  // the carried product's price wins
    full.quantity = 2;
    full.product =
        product("", "Torta", 50, {product("", "Queso", 10, {product("", "Extra", 2)}), product("", "Chile", 5)});
    EXPECT_DOUBLE_EQ(unitPrice(full), 50);
    // Options count at every depth and the quantity multiplies the sum: 50 + (10 + 2) + 5 is 67,
    // times 2 gives 134.
    EXPECT_DOUBLE_EQ(lineTotal(full), 134.0);
    EXPECT_EQ(optionText(full.product->toppings[0]), "  + Queso (Extra)");
    EXPECT_EQ(optionText(full.product->toppings[1]), "  + Chile");
    // An option's amount includes its nested options, 10 + 2, but not the line's quantity of 2.
    EXPECT_DOUBLE_EQ(optionAmount(full.product->toppings[0]), 12.0);

    // The second argument is pesos per dollar: 100 / 20 is 5.00, and 125.5 / 17.5 is 7.171, shown
    // as 7.17.
    EXPECT_EQ(pendingText(100, 20), "Pendiente: $100.00 MXN  /  $5.00 USD");
    EXPECT_EQ(pendingText(125.5, 17.5), "Pendiente: $125.50 MXN  /  $7.17 USD");

    // A blank name does not end the search: c1 is listed twice and the second entry supplies
    // "Luis". An unknown id or a null list falls back to the id itself.
    const std::vector<ContactName> contacts{{"c1", "  "}, {"c2", "Ana"}, {"c1", "Luis"}};
    EXPECT_EQ(clientDisplayName("c1", &contacts), "Luis");
    EXPECT_EQ(clientDisplayName("c2", &contacts), "Ana");
    EXPECT_EQ(clientDisplayName("c3", &contacts), "c3");
    EXPECT_EQ(clientDisplayName("c2", nullptr), "c2");
}

TEST(OrdersPayment, CashDueSettlesCents) {
    struct Case {
        double outstanding, due;
    };
    // Cents are dropped from a cash amount, so 125.5 becomes 125, but a balance below one peso is
    // kept or nothing could be charged. A negative balance gives 0. The last case is 57 with
    // floating-point noise; plain truncation would make it 56.
    for (const Case c : {Case{125.5, 125}, Case{41.25, 41}, Case{0.25, 0.25}, Case{0.6, 0.6}, Case{100, 100},
                         Case{0, 0}, Case{-3, 0}, Case{56.99999999999999, 57}})
        EXPECT_DOUBLE_EQ(cashDue(c.outstanding), c.due) << c.outstanding;
}

TEST(OrdersPayment, RequestAndReceiptOfACountedCashPayment) {
    // The order owes 225.5 - 100 = 125.5, of which the cash payment takes 125. The 200 received
    // less 125 leaves 75 in change, matching the counted 50 + 20 + 5.
    SaleOrder o = order("ord-9", "finished", 225.5, 100);
    o.branchId = "suc-centro";
    o.orgId = "org-demo";
    o.orderNumber = 9;
    o.source = "kiosk";
    PaymentCapture cash;
    cash.amount = 125;
    cash.method = "cash";
    cash.paymentForm = "01";
    cash.received = 200;
    cash.change = 75;
    cash.cashBreakdown = Map{{"bill200", 1}};
    cash.changeBreakdown = Map{{"bill50", 1}, {"bill20", 1}, {"coin5", 1}};
    const Map req = paymentRequest("org-demo", o, "caja-1", cash).toJson();
    // The keys are compared as a list, so their sequence is part of the contract. cardType is sent
    // even for cash, with a null value.
    EXPECT_EQ(req.keys(),
              (std::vector<std::string>{"orgId", "branchId", "saleId", "registerId", "amount", "paymentForm",
                                        "paymentMethod", "cashReceived", "changeGiven", "cashBreakdown",
                                        "changeBreakdown", "cardType", "referenceNumber"}));
    EXPECT_EQ(req.get("saleId"), Value("ord-9"));
    EXPECT_EQ(req.get("amount"), Value(125.0));
    EXPECT_EQ(req.get("cashReceived"), Value(200.0));
    EXPECT_EQ(req.get("changeGiven"), Value(75.0));
    EXPECT_TRUE(req.get("cardType").isNull());

    // The receipt adds this payment to what was paid before: 100 + 125 is 225, leaving 0.5 and so
    // the status "partial". The order itself is passed in as it stood before the payment.
    const Sale receipt = paymentReceipt(o, "Caja 1", cash);
    EXPECT_EQ(receipt.cajaId, "Caja 1");
    EXPECT_EQ(receipt.type, "Efectivo");
    EXPECT_DOUBLE_EQ(receipt.totalPaid, 225);
    EXPECT_DOUBLE_EQ(*receipt.balance, 0.5);
    EXPECT_EQ(receipt.paymentStatus, "partial");
    EXPECT_EQ(receipt.cashReceived, 200.0);
    EXPECT_EQ(receipt.cashChange, 75.0);
    EXPECT_EQ(receipt.from, "kiosk");
    EXPECT_EQ(receipt.orderNumber, 9);
    // The counted bills and coins go with the request; the receipt leaves them out.
    EXPECT_FALSE(receipt.cashBreakdown.has_value());
}

// Dollars typed on the light payment's pad travel after the request's own keys (the operation's key stays
// last), so the function puts their whole bills, not pesos, in the drawer's books; a card payment never
// carries them.
TEST(OrdersPayment, DollarsTypedOnThePadGoWithTheRequest) {
    SaleOrder o = order("ord-4", "finished", 114, 0);
    PaymentCapture cash;
    cash.amount = 114;
    cash.method = "cash";
    cash.paymentForm = "01";
    cash.received = 122.5;
    cash.change = 9;
    // 7 dollars at 17.5 are the 122.5 pesos in received, so the request carries the same money
    // twice: in pesos as cashReceived and in dollars as cashReceivedUSD.
    cash.receivedDollars = 7;
    PaymentRequest keyed = paymentRequest("org-demo", o, "caja-1", cash);
    // The key is set on the finished request, not passed to paymentRequest. No breakdowns were
    // captured here, so their keys are missing altogether instead of being sent as null.
    keyed.idempotencyKey = "k-1";
    const Map req = keyed.toJson();
    EXPECT_EQ(req.keys(),
              (std::vector<std::string>{"orgId", "branchId", "saleId", "registerId", "amount", "paymentForm",
                                        "paymentMethod", "cashReceived", "changeGiven", "cardType", "referenceNumber",
                                        "cashReceivedUSD", "idempotencyKey"}));
    EXPECT_EQ(req.get("cashReceivedUSD"), Value(7.0));
    // The copy keeps the 7 dollars on purpose: the payment method alone must keep them out of a
    // card request.
    PaymentCapture card = cash;
    card.method = "card";
    card.paymentForm = "28";
    card.change = 0;
    EXPECT_FALSE(paymentRequest("org-demo", o, "caja-1", card).toJson().contains("cashReceivedUSD"));
}

TEST(OrdersPayment, RequestAndReceiptOfACardPayment) {
    SaleOrder o = order("ord-3", "finished", 80, 0);
    PaymentCapture card;
    card.amount = 80;
    card.method = "card";
    card.paymentForm = "04";
    card.cardType = "credit";
    card.referenceNumber = "V-1";
    // For a card the cash fields are left out, except changeGiven, which is still sent as 0.
    const Map req = paymentRequest("org-demo", o, "tarjeta-1", card).toJson();
    EXPECT_FALSE(req.contains("cashReceived"));
    EXPECT_FALSE(req.contains("cashBreakdown"));
    EXPECT_FALSE(req.contains("changeBreakdown"));
    EXPECT_EQ(req.get("changeGiven"), Value(0.0));
    EXPECT_EQ(req.get("cardType"), Value("credit"));
    EXPECT_EQ(req.get("referenceNumber"), Value("V-1"));
    const Sale receipt = paymentReceipt(o, "tarjeta-1", card);
    // A card receipt shows the method's own code, while a cash one shows "Efectivo".
    EXPECT_EQ(receipt.type, "card");
    EXPECT_EQ(receipt.paymentStatus, "paid");
    // The cash fields stay empty instead of 0, so a card receipt can be told from a cash payment
    // without change.
    EXPECT_FALSE(receipt.cashReceived.has_value());
    EXPECT_FALSE(receipt.cashChange.has_value());
}

TEST(OrdersPayment, ReceiptOfAnOrderAsItStands) {
    // Without a payment method the type depends on the balance: a settled order shows its source,
    // and one that still owes shows "Cuenta por cobrar", here with 50 - 20 = 30 open.
    SaleOrder settled = order("a", "finished", 50, 50);
    settled.source = "kiosk";
    EXPECT_EQ(saleReceiptFromOrder(settled).type, "kiosk");
    EXPECT_DOUBLE_EQ(*saleReceiptFromOrder(settled).balance, 0);
    SaleOrder owing = order("b", "finished", 50, 20);
    EXPECT_EQ(saleReceiptFromOrder(owing).type, "Cuenta por cobrar");
    EXPECT_DOUBLE_EQ(*saleReceiptFromOrder(owing).balance, 30);
    // A recorded payment method takes precedence over that wording even though 30 is still owed.
    owing.paymentMethod = "card";
    EXPECT_EQ(saleReceiptFromOrder(owing).type, "card");
    // No payment is being captured here, so the receipt names no register.
    EXPECT_FALSE(saleReceiptFromOrder(owing).cajaId.has_value());
}
