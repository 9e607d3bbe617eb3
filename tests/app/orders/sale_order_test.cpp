/*
 * Checks how a sale order is read from a stored document, written back, copied and asked for its
 * outstanding balance, and which status words count as completed or cancelled. The read cases
 * start from one full document and change a single key, so a failure points straight at that key.
 * They divide the keys by behaviour: for some a bad value falls back to a default, for others it
 * makes the whole read throw. The write tests pass an order through toJson and read the result
 * again, which ties both directions together.
 */
#include "features/orders/domain/entities/sale_order.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

using cloud::Map;
using cloud::Value;

namespace {

// An order as the sale function writes it.
Map storedOrder() {
    // This baseline has to read without error, because the strict cases below take their one
    // changed key as the cause of the throw. The amounts agree with each other: 2 x 89.0 = 178.0,
    // nothing paid, so the balance is 178.0. The keys cashReceived, printed and
    // tableOrCustomerName are left out, and tests that need them add them.
    return Map{{"id", "ord1"},
               {"orderNumber", 7},
               {"orgId", "org-demo"},
               {"branchId", "suc-centro"},
               {"clientId", Value()},
               {"status", "pending"},
               {"products",
                cloud::List{Map{
                    {"id", "p1"}, {"name", "Hamburguesa"}, {"price", 89.0}, {"quantity", 2}, {"product", Value()}}}},
               {"total", 178.0},
               {"totalPaid", 0.0},
               {"balance", 178.0},
               {"paymentStatus", "pending"},
               {"printKitchenOnly", false},
               {"isTakeaway", true},
               {"isDriveThru", false},
               {"change", 0.0},
               {"source", "POS"},
               {"timestamp", cloud::Timestamp::fromMillis(1'740'000'000'000)},
               {"changeRemaining", 0.0},
               {"changeBreakdown", Value()},
               {"comment", Value()},
               {"orderId", Value()},
               {"invoiceId", Value()},
               {"invoiceUuid", Value()},
               {"invoiceStatus", Value()},
               {"cajaId", "caja-1"},
               {"createdBy", Map{{"uid", "u"}}}};
}

// Works on its by-value parameter, so one const base can serve a whole table of cases. Passing
// Value() stores an explicit null, which is a different case from removing the key with without().
Map with(Map m, const std::string& key, Value v) {
    m.set(key, std::move(v));
    return m;
}
Map without(Map m, const std::string& key) {
    m.erase(key);
    return m;
}

}  // namespace

TEST(SaleOrderRead, ReadsAFunctionWrittenOrder) {
    const SaleOrder o = SaleOrder::fromJson(storedOrder());
    EXPECT_EQ(o.id, "ord1");
    EXPECT_EQ(o.orderNumber, 7);
    ASSERT_EQ(o.products.size(), 1u);
    EXPECT_EQ(o.products[0].quantity, 2);
    EXPECT_DOUBLE_EQ(o.total, 178.0);
    // The balance is optional, so this comparison also fails when no balance was read at all.
    EXPECT_EQ(o.balance, 178.0);
    EXPECT_TRUE(o.isTakeaway);
    // The document has no "printed" key, and the reader keeps that apart from a stored false.
    EXPECT_FALSE(o.printed.has_value());
    EXPECT_EQ(o.timestamp.toMillis(), 1'740'000'000'000);
}

// A bad value here costs only the field, not the order. The fallback is not a conversion:
// totalPaid stored as the text "30" reads as 0.0, not 30, while a real order number of 12.7 is cut
// to 12.
TEST(SaleOrderRead, LenientFields) {
    struct Case {
        const char* name;
        Map doc;
        std::function<void(const SaleOrder&)> check;
    };
    const Map base = storedOrder();
    const std::vector<Case> cases{
        {"totalPaid missing", without(base, "totalPaid"), [](const SaleOrder& o) { EXPECT_EQ(o.totalPaid, 0.0); }},
        {"totalPaid null", with(base, "totalPaid", Value()), [](const SaleOrder& o) { EXPECT_EQ(o.totalPaid, 0.0); }},
        {"totalPaid text", with(base, "totalPaid", "30"), [](const SaleOrder& o) { EXPECT_EQ(o.totalPaid, 0.0); }},
        {"orderNumber real", with(base, "orderNumber", 12.7), [](const SaleOrder& o) { EXPECT_EQ(o.orderNumber, 12); }},
        {"orderNumber absent", without(base, "orderNumber"),
         [](const SaleOrder& o) { EXPECT_FALSE(o.orderNumber.has_value()); }},
        {"table as number", with(base, "tableOrCustomerName", 5),
         [](const SaleOrder& o) { EXPECT_EQ(o.tableOrCustomerName, "5"); }},
        {"cashReceived text", with(base, "cashReceived", "100"),
         [](const SaleOrder& o) { EXPECT_FALSE(o.cashReceived.has_value()); }},
        {"kitchen-only text true", with(base, "printKitchenOnly", "true"),
         [](const SaleOrder& o) { EXPECT_FALSE(o.printKitchenOnly); }},
        {"isTakeaway missing", without(base, "isTakeaway"), [](const SaleOrder& o) { EXPECT_FALSE(o.isTakeaway); }},
        {"changeRemaining null", with(base, "changeRemaining", Value()),
         [](const SaleOrder& o) { EXPECT_EQ(o.changeRemaining, 0.0); }},
        {"iso timestamp", with(base, "timestamp", "2025-03-01T13:45:00.000"),
         [](const SaleOrder& o) {
             // The text carries no zone, so it is read as local time. Building the expected value
             // in local time too keeps the result independent of the machine's time zone.
             EXPECT_EQ(o.timestamp.toQDateTime(), QDateTime(QDate(2025, 3, 1), QTime(13, 45), Qt::LocalTime));
         }},
        {"change breakdown", with(base, "changeBreakdown", Map{{"coin5", 2}}),
         [](const SaleOrder& o) {
             // Must be an ASSERT, since the next line dereferences the optional. It leaves only
             // this lambda, so the remaining cases still run.
             ASSERT_TRUE(o.changeBreakdown.has_value());
             EXPECT_EQ(o.changeBreakdown->coin5, 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(SaleOrder::fromJson(c.doc));
    }
}

// The limits of tolerance, best read against the lenient table: changeRemaining may be null but
// not the text "0", and a breakdown count of 2 is read while 2.0 is refused. A missing isTakeaway
// means false, yet the text "true" fails the read.
TEST(SaleOrderRead, StrictFieldsFailTheRead) {
    const Map base = storedOrder();
    const std::vector<std::pair<const char*, Map>> cases{
        {"id missing", without(base, "id")},
        {"id number", with(base, "id", 42)},
        {"orgId missing", without(base, "orgId")},
        {"status missing", without(base, "status")},
        {"products missing", without(base, "products")},
        {"product line not a map", with(base, "products", cloud::List{Value("x")})},
        {"product line without price", with(base, "products", cloud::List{Map{{"id", "p"}, {"name", "n"}}})},
        {"total text", with(base, "total", "178")},
        {"change missing", without(base, "change")},
        {"source missing", without(base, "source")},
        {"timestamp missing", without(base, "timestamp")},
        {"timestamp number", with(base, "timestamp", 5)},
        {"isTakeaway text", with(base, "isTakeaway", "true")},
        {"isDriveThru number", with(base, "isDriveThru", 1)},
        {"printed text", with(base, "printed", "yes")},
        {"clientId number", with(base, "clientId", 3)},
        {"invoiceId number", with(base, "invoiceId", 3)},
        {"orderNumber text", with(base, "orderNumber", "7")},
        {"changeRemaining text", with(base, "changeRemaining", "0")},
        {"changeBreakdown real count", with(base, "changeBreakdown", Map{{"bill100", 2.0}})},
    };
    for (const auto& [name, doc] : cases) {
        SCOPED_TRACE(name);
        // Different strict fields may throw different types, so only the fact of a throw is
        // checked; the type is pinned just for the unparseable date below.
        EXPECT_ANY_THROW(SaleOrder::fromJson(doc));
    }
    EXPECT_THROW(SaleOrder::fromJson(with(base, "timestamp", "not a date")), corvane::FormatError);
}

TEST(SaleOrderWrite, KeyOrderAndRoundTrip) {
    // Both keys are absent from the baseline, so they are added here to take part in the key list
    // and the round trip.
    SaleOrder o = SaleOrder::fromJson(with(with(storedOrder(), "cashReceived", 200.0), "printed", true));
    const Map m = o.toJson();
    const std::vector<std::string> expected{
        "id",      "orgId",     "branchId",     "clientId",      "comment",         "status",           "products",
        "total",   "totalPaid", "cashReceived", "paymentStatus", "balance",         "printKitchenOnly", "change",
        "source",  "timestamp", "isTakeaway",   "printed",       "changeRemaining", "changeBreakdown",  "isDriveThru",
        "orderId", "invoiceId", "invoiceUuid",  "invoiceStatus"};
    // Compares sequences, so the order of the written keys is part of the contract and not only
    // their presence. Stored keys such as cajaId and createdBy do not come back out.
    EXPECT_EQ(m.keys(), expected);
    EXPECT_FALSE(m.contains("orderNumber"));
    EXPECT_TRUE(m.get("timestamp").isTimestamp());
    EXPECT_TRUE(m.get("total").isDouble());
    EXPECT_TRUE(m.get("changeBreakdown").isNull());
    SaleOrder back = SaleOrder::fromJson(m);
    // toJson leaves the order number out, so the reread order has none. It is copied over by hand,
    // otherwise the full comparison would fail on 7 against no value.
    back.orderNumber = o.orderNumber;
    EXPECT_EQ(back, o);
}

TEST(SaleOrderWrite, WholeAmountsStayReals) {
    // The total is stored as the integer 178 here; the writer must still produce a real, so the
    // kind of the stored value does not depend on the amount being whole.
    SaleOrder o = SaleOrder::fromJson(with(storedOrder(), "total", 178));
    EXPECT_TRUE(o.toJson().get("total").isDouble());
}

TEST(SaleOrderCopy, GivenValuesReplaceAndNoneKeeps) {
    SaleOrder o = SaleOrder::fromJson(with(storedOrder(), "clientId", "cli-1"));
    // For copyWith, nullopt means "keep the current value". It follows that this call cannot be
    // used to clear a client or a breakdown.
    SaleOrder same = o.copyWith({.changeBreakdown = std::nullopt, .clientId = std::nullopt});
    EXPECT_EQ(same.clientId, "cli-1");
    CashBreakdown b;
    b.coin10 = 3;
    SaleOrder changed = o.copyWith({.changeBreakdown = b, .clientId = "cli-2"});
    EXPECT_EQ(changed.clientId, "cli-2");
    EXPECT_EQ(changed.changeBreakdown, b);
    EXPECT_EQ(o.clientId, "cli-1");
}

TEST(SaleOrderBalance, OutstandingBalance) {
    struct Case {
        std::optional<std::string> status;
        std::optional<double> balance;
        double total, paid, expected;
    };
    // Traced in order: " PAID " is matched without regard to case or outer spaces and beats the
    // balance of 50; -3 is raised to 0; without a balance 100 - 30 gives 70; 100 - 120 = -20 is
    // raised to 0; a stored balance of 40 wins over the computed 70.
    const std::vector<Case> cases{
        {" PAID ", 50.0, 100, 0, 0},
        {"partial", -3.0, 100, 0, 0},
        {std::nullopt, std::nullopt, 100, 30, 70},
        {"pending", std::nullopt, 100, 120, 0},
        {"partial", 40.0, 100, 30, 40},
    };
    for (const auto& c : cases) {
        SaleOrder o;
        o.paymentStatus = c.status;
        o.balance = c.balance;
        o.total = c.total;
        o.totalPaid = c.paid;
        EXPECT_DOUBLE_EQ(o.outstandingBalance(), c.expected);
    }
}

TEST(OrderStatusGroups, Words) {
    EXPECT_TRUE(isCompletedOrderStatus("  Finished "));
    EXPECT_TRUE(isCompletedOrderStatus("completed"));
    EXPECT_TRUE(isCancelledOrderStatus("Cancelado"));
    for (const char* w : {"cancelled", "canceled", "cancelada"}) EXPECT_TRUE(isCancelledOrderStatus(w));
    // None of these belongs to either group. "cancel" shows that the whole word is compared, not a
    // shared beginning.
    for (const char* w : {"cancel", "delayed", "pending", "new"}) {
        EXPECT_FALSE(isCompletedOrderStatus(w)) << w;
        EXPECT_FALSE(isCancelledOrderStatus(w)) << w;
    }
}
