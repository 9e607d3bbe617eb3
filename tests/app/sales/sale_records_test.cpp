// The sale map's key order, the sold line and the count readers and writers, the peso total of a count.
#include "cloud/value_json.h"
#include "features/orders/domain/entities/sale_order.h"
#include "features/pos/domain/entities/cart_pos_item.h"
#include "features/sales/domain/entities/sale.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Going through JSON text gives numbers the types a stored record would have: 35 arrives as an
// integer, 1.5 and 2.0 as reals. The reader tests below depend on that difference.
cloud::Map parse(const std::string& json) { return cloud::mapFromJson(cloud::Json::parse(json)); }
using Keys = std::vector<std::string>;

// Sets the required fields and leaves the optional ones empty, so a test that fills one field sees
// the effect of that field alone. The timestamp counts microseconds since the epoch, and
// 1740836700123456 is 2025-03-01T13:45:00.123456.
Sale minimalSale() {
    Sale s;
    s.id = "1740836700123";
    s.orgId = "org";
    s.branchId = "suc";
    s.type = "Efectivo";
    s.total = 89;
    s.totalPaid = 89;
    s.timestamp = corvane::DateTime{1740836700123456, false};
    return s;
}

// Empty optionals are treated in two ways. The five keys looped over below are written as null,
// while others such as clientId, warehouseId, notes and balance leave no key at all. Moving a
// field from one group to the other changes the record's shape and breaks this list.
TEST(SaleWriter, MinimalSaleWritesNineteenKeysInOrder) {
    const cloud::Map m = minimalSale().toJson();
    EXPECT_EQ(m.keys(), (Keys{"id", "orgId", "branchId", "saleId", "cajaId", "orderNumber", "type", "products", "total",
                              "totalPaid", "printKitchenOnly", "cashBreakdown", "from", "timestamp", "sourceData",
                              "createdBy", "isTakeaway", "changeRemaining", "isDriveThru"}));
    for (const char* k : {"saleId", "cajaId", "orderNumber", "cashBreakdown", "createdBy"})
        EXPECT_TRUE(m.get(k).isNull()) << k;
    // Amounts go out as reals even when they are whole, as 89 is here, so the stored type does not
    // depend on the amount.
    EXPECT_TRUE(m.get("total").isDouble());
    EXPECT_TRUE(m.get("changeRemaining").isDouble());
    // minimalSale does not touch this field, so "POS" is what a sale carries until someone sets
    // another source.
    EXPECT_EQ(m.get("from"), cloud::Value("POS"));
}

// Filling the optionals adds eleven keys to the nineteen of the minimal sale, each at a fixed
// place and not at the end: clientId lands between orgId and branchId, and cashReceived comes
// right after totalPaid. saleId stays in the list although nothing here sets it.
TEST(SaleWriter, FullSaleWritesEveryKeyInOrder) {
    Sale s = minimalSale();
    s.clientId = "cli-1";
    s.cajaId = "caja-1";
    s.warehouseId = "alm";
    s.orderNumber = 17;
    // The cash figures agree with each other: one 100 bill for a sale of 89 leaves 11, given back
    // as a 10 coin and a 1 coin.
    s.cashBreakdown = CashBreakdown{.bill100 = 1};
    s.cashReceived = 100;
    s.cashChange = 11;
    s.cashChangeBreakdown = CashBreakdown{.coin10 = 1, .coin1 = 1};
    s.tableOrCustomerName = "Mesa 4";
    s.notes = "sin cebolla";
    s.paymentStatus = "paid";
    // Zero is a value and not an absence, so a settled balance must still be written, as a real.
    s.balance = 0;
    s.paymentMethod = "cash";
    s.paymentForm = "01";
    s.createdBy = SaleCreatedBy{"Ana Demo", "EMP-0001"};
    const cloud::Map m = s.toJson();
    EXPECT_EQ(m.keys(), (Keys{"id",
                              "orgId",
                              "clientId",
                              "branchId",
                              "saleId",
                              "cajaId",
                              "warehouseId",
                              "orderNumber",
                              "type",
                              "products",
                              "total",
                              "totalPaid",
                              "cashReceived",
                              "cashChange",
                              "cashChangeBreakdown",
                              "tableOrCustomerName",
                              "notes",
                              "paymentStatus",
                              "balance",
                              "paymentMethod",
                              "paymentForm",
                              "printKitchenOnly",
                              "cashBreakdown",
                              "from",
                              "timestamp",
                              "sourceData",
                              "createdBy",
                              "isTakeaway",
                              "changeRemaining",
                              "isDriveThru"}));
    EXPECT_TRUE(m.get("orderNumber").isInt());
    EXPECT_TRUE(m.get("cashReceived").isDouble());
    EXPECT_TRUE(m.get("balance").isDouble());
    // The breakdown is nested as a map of its own, and its counts are integers, unlike the amounts
    // around it.
    EXPECT_EQ(m.get("cashChangeBreakdown").asMap().get("coin10"), cloud::Value(1));
}

TEST(SaleWriter, OneTimestampTextInThreePlaces) {
    Sale s = minimalSale();
    s.createdBy = SaleCreatedBy{"Ana", "E1"};
    const cloud::Map m = s.toJson();
    // The text keeps all six digits of the fraction and has no zone suffix.
    EXPECT_EQ(m.get("timestamp"), cloud::Value("2025-03-01T13:45:00.123456"));
    const cloud::Map& source = m.get("sourceData").asMap();
    EXPECT_EQ(source.keys(), (Keys{"type", "id", "timestamp"}));
    EXPECT_EQ(source.get("type"), cloud::Value("order"));
    // sourceData refers back to the sale by its own id, so the two must not drift apart.
    EXPECT_EQ(source.get("id"), cloud::Value(s.id));
    EXPECT_EQ(source.get("timestamp"), m.get("timestamp"));
    const cloud::Map& by = m.get("createdBy").asMap();
    // SaleCreatedBy is given a name and a user id here; the writer puts the sale's timestamp
    // between them.
    EXPECT_EQ(by.keys(), (Keys{"name", "timestamp", "userId"}));
    EXPECT_EQ(by.get("timestamp"), m.get("timestamp"));
}

// Three optional texts follow three different rules. clientId is left out when blank, so "   "
// writes nothing; warehouseId is left out when empty, but a single space is written;
// tableOrCustomerName is left out when absent, so even an empty text is written. Using one shared
// check for all three would change the records.
TEST(SaleWriter, OptionalTextsWrittenOrLeftOut) {
    struct Case {
        std::optional<std::string> clientId, warehouseId, table;
        bool hasClient, hasWarehouse, hasTable;
    };
    const Case cases[] = {
        {"   ", "", "", false, false, true},
        {" cli-1 ", " ", std::nullopt, true, true, false},
        {std::nullopt, std::nullopt, "Mesa", false, false, true},
    };
    for (const auto& c : cases) {
        Sale s = minimalSale();
        s.clientId = c.clientId;
        s.warehouseId = c.warehouseId;
        s.tableOrCustomerName = c.table;
        const cloud::Map m = s.toJson();
        EXPECT_EQ(m.contains("clientId"), c.hasClient);
        EXPECT_EQ(m.contains("warehouseId"), c.hasWarehouse);
        EXPECT_EQ(m.contains("tableOrCustomerName"), c.hasTable);
        if (c.hasClient) {
            EXPECT_EQ(m.get("clientId"), cloud::Value(*c.clientId));  // untrimmed
        }
        if (c.hasWarehouse) {
            EXPECT_EQ(m.get("warehouseId"), cloud::Value(*c.warehouseId));
        }
        if (c.hasTable) {
            EXPECT_EQ(m.get("tableOrCustomerName"), cloud::Value(*c.table));
        }
    }
}

TEST(SaleCopy, ReplacesOnlyTheNamedFields) {
    Sale s = minimalSale();
    s.notes = "n";
    // With no argument the copy equals its source, so every field compared by == has to be carried
    // over.
    EXPECT_EQ(s.copyWith(), s);
    // The designated initializers have to follow the order in which the argument's fields are
    // declared, hence balance before id. A given value replaces optional and plain fields alike,
    // and a given 0.0 counts as given.
    const Sale c = s.copyWith({.balance = 0.0,
                               .id = "order-9",
                               .orderNumber = 9,
                               .paymentStatus = "paid",
                               .totalPaid = 50.0,
                               .type = "Tarjeta"});
    EXPECT_EQ(c.id, "order-9");
    EXPECT_EQ(c.orderNumber, std::optional<std::int64_t>(9));
    EXPECT_EQ(c.balance, std::optional<double>(0));
    EXPECT_EQ(c.paymentStatus, std::optional<std::string>("paid"));
    EXPECT_EQ(c.totalPaid, 50.0);
    EXPECT_EQ(c.type, "Tarjeta");
    // notes and timestamp were not named, so they stand for the fields that pass through
    // untouched.
    EXPECT_EQ(c.notes, s.notes);
    EXPECT_EQ(c.timestamp, s.timestamp);
}

TEST(SaleProductRecord, ReaderRules) {
    SaleProduct p = SaleProduct::fromJson(parse(R"({"id":"p","name":"Papas","price":35})"));
    // A missing quantity reads as 1, and so does a null one, but a stored 0 stays 0: the default
    // is for absence, not for zero.
    EXPECT_EQ(p.quantity, 1);
    // The price may be stored as an integer; 35 is read as 35.0.
    EXPECT_DOUBLE_EQ(p.price, 35.0);
    EXPECT_FALSE(p.product.has_value());
    EXPECT_EQ(SaleProduct::fromJson(parse(R"({"id":"p","name":"n","price":1.5,"quantity":0})")).quantity, 0);
    EXPECT_EQ(
        SaleProduct::fromJson(parse(R"({"id":"p","name":"n","price":1,"quantity":null,"product":null})")).quantity, 1);
    p = SaleProduct::fromJson(parse(R"({"id":"p","name":"n","price":1,"quantity":3,"product":{"id":"p","precio":1}})"));
    ASSERT_TRUE(p.product.has_value());
    EXPECT_EQ(p.product->id, "p");

    corvane::log::LogCapture quiet;
    // Each text breaks a rule of the reader. id, name and price are required; id must be text and
    // price a number, so "1" is refused; quantity must be an integer, so 2.0 is refused although
    // it is whole; product must be a map that its own reader accepts.
    for (const char* bad :
         {R"({"name":"n","price":1})", R"({"id":1,"name":"n","price":1})", R"({"id":"p","price":1})",
          R"({"id":"p","name":"n"})", R"({"id":"p","name":"n","price":"1"})",
          R"({"id":"p","name":"n","price":1,"quantity":2.0})", R"({"id":"p","name":"n","price":1,"quantity":"2"})",
          R"({"id":"p","name":"n","price":1,"product":"p"})",
          R"({"id":"p","name":"n","price":1,"product":{"precio":"x"}})"}) {
        EXPECT_THROW(SaleProduct::fromJson(parse(bad)), std::exception) << bad;
    }
}

TEST(SaleProductRecord, WriterOrderAndRoundTrip) {
    Product prod;
    prod.id = "p";
    prod.price = 25;
    SaleProduct line{"p", "Papas", 25, 2, prod};
    const cloud::Map m = line.toJson();
    EXPECT_EQ(m.keys(), (Keys{"id", "name", "price", "quantity", "product"}));
    EXPECT_TRUE(m.get("price").isDouble());
    EXPECT_TRUE(m.get("quantity").isInt());
    EXPECT_EQ(SaleProduct::fromJson(m), line);
    // A line without a product still has the key, as null, and the reader takes null as no
    // product.
    EXPECT_TRUE((SaleProduct{"p", "n", 1, 1, std::nullopt}.toJson().get("product").isNull()));
}

// The cart line holds the option twice, inside the copied product and in its own list. The sold
// price stays 89 and does not become 89 + 15 = 104; the option travels in the product's toppings,
// so adding it to the price as well would count it twice for anyone who sums both.
TEST(SaleProductRecord, FromCartLineKeepsTheBasePrice) {
    Product option;
    option.id = "q";
    option.price = 15;
    Product burger;
    burger.id = "h";
    burger.name = "Hamburguesa";
    burger.price = 89;
    CartPosItem item{burger.copyWith({option}), {option}, 3};
    const SaleProduct line = SaleProduct::fromCartPosItem(item);
    EXPECT_EQ(line.id, "h");
    EXPECT_EQ(line.name, "Hamburguesa");
    EXPECT_DOUBLE_EQ(line.price, 89.0);
    EXPECT_EQ(line.quantity, 3);
    ASSERT_TRUE(line.product.has_value());
    // The size is asserted before the element is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(line.product->toppings.size(), 1u);
    EXPECT_EQ(line.product->toppings[0].id, "q");
}

TEST(CashBreakdownRecord, ReaderWriterAndTotal) {
    // Missing counts read as zero, so an empty map is an empty drawer and not an error.
    EXPECT_EQ(CashBreakdown::fromJson(cloud::Map{}), CashBreakdown{});
    // Each row gets a different count, so a reader or writer that mixed up two rows would show in
    // the round trip.
    const CashBreakdown c{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const cloud::Map m = c.toJson();
    EXPECT_EQ(m.keys(), (Keys{"bill1000", "bill500", "bill200", "bill100", "bill50", "bill20", "coin10", "coin5",
                              "coin2", "coin1", "dollar1"}));
    for (const auto& [k, v] : m) EXPECT_TRUE(v.isInt()) << k;
    EXPECT_EQ(CashBreakdown::fromJson(m), c);
    // A null count is accepted, and the rows beside it are still read.
    EXPECT_EQ(CashBreakdown::fromJson(parse(R"({"bill100":null,"coin5":2})")).coin5, 2);

    // A count must be an integer: a real, a text or a boolean throws instead of being converted,
    // even 2.0.
    for (const char* bad : {R"({"bill100":2.0})", R"({"coin1":"3"})", R"({"dollar1":true})"})
        EXPECT_THROW(CashBreakdown::fromJson(parse(bad)), std::exception) << bad;

    // One 500 bill, three 1 coins and two dollars at 20 make 500 + 3 + 40 = 543.
    EXPECT_DOUBLE_EQ((CashBreakdown{.bill500 = 1, .coin1 = 3, .dollar1 = 2}.getTotalGeneralInPesos(20)), 543.0);
    EXPECT_DOUBLE_EQ((CashBreakdown{.dollar1 = 3}.getTotalGeneralInPesos(17.5)), 52.5);
    // At a price of 0 the eleven dollars add nothing, and the peso rows alone give 3508.
    EXPECT_DOUBLE_EQ(c.getTotalGeneralInPesos(0), 1000 + 1000 + 600 + 400 + 250 + 120 + 70 + 40 + 18 + 10);
}

// The counts' own total: pesos at face value, dollars at the price not rounded to whole pesos (the cash
// rule's valuations are cash_rule_test's), never wrapping on absurd counts.
TEST(CashBreakdownRecord, TotalInPesos) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* what;
        CashBreakdown cash;
        double price;
        double total;
        std::int64_t pesos;
    } cases[] = {
        {"nothing", {}, 17.5, 0, 0},
        {"five 1000 bills", {.bill1000 = 5}, 17.5, 5000, 5000},
        {"and 3 dollars at 17.50: 52.50", {.bill1000 = 5, .dollar1 = 3}, 17.5, 5052.5, 5000},
        {"a dollar at 17.125, to the cent", {.dollar1 = 1}, 17.125, 17.13, 0},
        {"dollars with no price", {.coin1 = 2, .dollar1 = 9}, 0, 2, 2},
        {"every row", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 20, 3508 + 220, 3508},
    };
    // The two totals differ by the dollars. getTotalGeneralInPesos adds them at the given price,
    // to the cent, so five 1000 bills and 3 dollars at 17.5 make 5052.5 and one dollar at 17.125
    // makes 17.13. pesoTotal leaves them out and gives 5000 and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.cash.getTotalGeneralInPesos(c.price), c.total);
        EXPECT_EQ(c.cash.pesoTotal(), c.pesos);
    }
    // This many 1000 bills would overflow 64 bits, so the total stops at the largest value.
    EXPECT_EQ((CashBreakdown{.bill1000 = kMax}.pesoTotal()), kMax);
}

// Handing out change from a drawer: row by row, never more of a row than it holds.
TEST(CashBreakdownRecord, CoversAndMinus) {
    const CashBreakdown held{.bill100 = 2, .coin5 = 3, .dollar1 = 1};
    struct Case {
        CashBreakdown give;
        bool covered;
    } cases[] = {
        {{}, true},
        {{.bill100 = 2, .coin5 = 3, .dollar1 = 1}, true},
        {{.coin5 = 1}, true},
        {{.bill100 = 3}, false},
        {{.coin1 = 1}, false},  // 5-peso coins do not make a 1-peso coin
        {{.dollar1 = 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(held.covers(c.give), c.covered) << cloud::toJsonText(c.give.toJson());
        if (c.covered) {
            // minus is tried just for amounts that covers accepted, so no row of the expected
            // remainder goes below zero.
            const CashBreakdown left = held.minus(c.give);
            // Each table entry pairs a row's key with a pointer to its member, so the check
            // follows the table and not a list of names. Giving one 5 coin out of three must leave
            // two, with the 100 bills and the dollar as they were.
            for (const CashDenomination& d : kCashDenominations)
                EXPECT_EQ(left.*d.count, held.*d.count - c.give.*d.count) << d.key;
        }
    }
}

}  // namespace

// One converter from an order to its receipt: every receipt (automatic printing, a reprint, a payment's)
// starts from it and adds only its own register, cash and payment figures.
TEST(SaleFromOrder, CarriesTheOrderAsItStands) {
    // The order is filled beyond what the receipt takes. It holds cashReceived 200, cashChange 11,
    // changeRemaining 5 and printKitchenOnly true so that the later checks for empty or zero
    // values prove those fields are dropped; with an unfilled order they would pass for no reason.
    // The parameters are the values that decide the receipt's type and balance.
    auto order = [](double total, double paid, std::optional<std::string> method, std::optional<std::string> status,
                    std::optional<double> balance) {
        SaleOrder o;
        o.id = "ord-7";
        o.orgId = "org";
        o.branchId = "suc";
        o.clientId = "cli-1";
        o.orderNumber = 17;
        o.status = "finished";
        o.total = total;
        o.totalPaid = paid;
        o.paymentMethod = std::move(method);
        o.paymentStatus = std::move(status);
        o.balance = balance;
        o.source = "kiosk";
        o.tableOrCustomerName = "M-12";
        o.notes = "sin cebolla";
        o.cashReceived = 200;
        o.cashChange = 11;
        o.changeRemaining = 5;
        o.printKitchenOnly = true;
        o.isTakeaway = true;
        o.isDriveThru = true;
        o.timestamp = corvane::DateTime{1740836700123456, false};
        SaleProduct line;
        line.name = "Hamburguesa";
        o.products = {line};
        return o;
    };
    struct Case {
        const char* what;
        SaleOrder order;
        // The payment method when the order has one, otherwise the order's source, "kiosk".
        std::string type;
        // Decided in steps: a paid status, in capitals or not, gives 0 even with 30 stored;
        // otherwise a stored balance is used as it is; otherwise total less paid, not below zero.
        // So 89 - 20 gives 69, and 89 - 100 gives 0.
        double balance;
    } cases[] = {
        {"paid by card", order(89, 89, "card", "paid", std::nullopt), "card", 0},
        {"owing, no way of payment", order(89, 20, std::nullopt, "pending", std::nullopt), "kiosk", 69},
        {"stored balance wins over total - paid", order(89, 20, "cash", "partial", 30.0), "cash", 30},
        {"paid status owes nothing", order(89, 20, "transfer", "PAID", 30.0), "transfer", 0},
        {"overpaid owes nothing", order(89, 100, std::nullopt, std::nullopt, std::nullopt), "kiosk", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaleOrder& o = c.order;
        const Sale s = Sale::fromOrder(o);
        EXPECT_EQ(s.id, "ord-7");
        EXPECT_EQ(s.orgId, "org");
        EXPECT_EQ(s.branchId, "suc");
        EXPECT_EQ(s.clientId, "cli-1");
        EXPECT_EQ(s.orderNumber, 17);
        EXPECT_EQ(s.products, o.products);
        EXPECT_DOUBLE_EQ(s.total, o.total);
        EXPECT_DOUBLE_EQ(s.totalPaid, o.totalPaid);
        EXPECT_EQ(s.tableOrCustomerName, "M-12");
        EXPECT_EQ(s.notes, "sin cebolla");
        EXPECT_EQ(s.paymentStatus, o.paymentStatus);
        EXPECT_EQ(s.paymentMethod, o.paymentMethod);
        EXPECT_EQ(s.timestamp, o.timestamp);
        EXPECT_TRUE(s.isTakeaway);
        EXPECT_TRUE(s.isDriveThru);
        EXPECT_EQ(s.type, c.type);
        // The receipt has a balance even when the order stores none; asserting it first keeps the
        // next line from reading an empty optional.
        ASSERT_TRUE(s.balance.has_value());
        EXPECT_DOUBLE_EQ(*s.balance, c.balance);
        // The order's source replaces the "POS" a fresh sale would carry.
        EXPECT_EQ(s.from, "kiosk");
        // Not carried: what the caller's receipt decides, and what only a kitchen order holds.
        EXPECT_FALSE(s.cajaId.has_value());
        EXPECT_FALSE(s.cashReceived.has_value());
        EXPECT_FALSE(s.cashChange.has_value());
        EXPECT_FALSE(s.paymentForm.has_value());
        EXPECT_FALSE(s.cashBreakdown.has_value());
        EXPECT_FALSE(s.createdBy.has_value());
        EXPECT_FALSE(s.printKitchenOnly);
        EXPECT_DOUBLE_EQ(s.changeRemaining, 0);
    }
}
