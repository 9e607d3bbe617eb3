// The drawer's books kept by the functions: each cash payment's movement and its rounding, the change the
// rule allows, refunds and transfers in whole pesos, and a close that values every dollar bill as the
// movements did. Each row is a session of its own: opened, paid into, and closed with what the drawer holds.
#include "support/test_cloud.h"

#include <algorithm>
#include <array>
#include <functional>

using testcloud::Json;

namespace {

// The terminal's sale ids: milliseconds, one apart.
std::string nextSaleId() {
    static std::int64_t seq = 1700000000000;
    return std::to_string(++seq);
}

struct Movement {
    std::string type;
    std::string category;
    std::int64_t cents;
    bool operator==(const Movement&) const = default;
};

class CashDrawer : public testcloud::FunctionsTest {
protected:
    void open(const std::string& id, double base, const std::string& token = {}) {
        ok("updateRegisterOnCall",
           testcloud::registerOp("open", id, {{"baseCashMXN", base}, {"baseCashUSD", 0}, {"exchangeRateUsed", 17.5}}),
           token);
    }
    // Closes with the counts given; returns the close's {expected, counted, difference} in cents.
    std::array<std::int64_t, 3> close(const std::string& id, const Json& counted, const std::string& token = {}) {
        const Json r = ok("updateRegisterOnCall", testcloud::registerOp("close", id, {{"cashBreakdown", counted}}),
                          token)["result"];
        auto cents = [&](const char* k) { return std::llround(r.value(k, -1.0) * 100); };
        return {cents("expectedCashMXN"), cents("countedCashMXN"), cents("differenceMXN")};
    }
    // An unpaid order of the given total; its id.
    std::string pending(double total) {
        return ok("createSaleHttp", testcloud::pendingSale(nextSaleId(), total, false))["sale_id"].get<std::string>();
    }

    // The movements of the order, in the order written.
    std::vector<Movement> movementsOf(const std::string& orderId) {
        std::vector<Movement> out;
        for (const char* key : {"saleId", "orderRef"})
            for (const auto& d : cloud_.docs("register-transactions", {{key, cloud::Op::Eq, orderId}}))
                out.push_back({d.get("type").stringOr(""), d.get("category").stringOr(""),
                               std::llround(d.get("amount").numberOr(-1) * 100)});
        std::sort(out.begin(), out.end(), [](const Movement& a, const Movement& b) { return a.type < b.type; });
        return out;
    }
};

Json payment(const std::string& orderId, double amount, Json cash) {
    Json p{{"orgId", "org-demo"},     {"branchId", "suc-centro"}, {"saleId", orderId},
           {"registerId", "caja-1"},  {"amount", amount},         {"paymentForm", "01"},
           {"paymentMethod", "cash"}, {"cardType", nullptr},      {"referenceNumber", nullptr}};
    for (auto& [k, v] : cash.items()) p[k] = v;
    return p;
}

Json countedSale(const std::string& id, double total, double received, Json counts, double change, Json changeCounts,
                 double owed = 0) {
    Json body = testcloud::countedCashSale(id, total, received, std::move(counts));
    body["sale"]["cashChange"] = change;
    body["sale"]["cashChangeBreakdown"] = std::move(changeCounts);
    body["sale"]["changeRemaining"] = owed;
    return body;
}

}  // namespace

// Each cash payment writes the amount charged as its movement and, beside it, what the drawer gained beyond
// that amount: a drawer counted at the close holding exactly what was handled is 0.00 off.
TEST_F(CashDrawer, EveryPaymentsRoundingIsAMovementAndTheCloseIsExact) {
    using testcloud::breakdown;
    struct Row {
        const char* what;
        double total;  // the order's total (0: the request is a sale paid at creation)
        std::function<Json(const std::string&)> request;
        std::string function;
        std::int64_t drawer;   // what the drawer gained, in cents (dollars at 17.50)
        std::int64_t dollars;  // of which one-dollar bills
        std::vector<Movement> movements;
        double roundingMXN;
    } rows[] = {
        {"pesos with change, counted",
         0,
         [](const std::string&) {
             return countedSale(nextSaleId(), 149, 200, breakdown({{"bill200", 1}}), 51,
                                breakdown({{"bill50", 1}, {"coin1", 1}}));
         },
         "createSaleHttp",
         14900,
         0,
         {{"sale", "venta", 14900}},
         0},
        {"7 dollars for 114, credited 123, 9 back in pesos",
         0,
         [](const std::string&) {
             return countedSale(nextSaleId(), 114, 123, breakdown({{"dollar1", 7}}), 9,
                                breakdown({{"coin5", 1}, {"coin2", 2}}));
         },
         "createSaleHttp",
         12250 - 900,
         7,
         {{"rounding", "redondeo", 50}, {"sale", "venta", 11400}},
         -0.5},
        {"a drive-thru's change owed, counted after it was handed out",
         0,
         [](const std::string&) {
             return countedSale(nextSaleId(), 114, 123, breakdown({{"dollar1", 7}}), 0, nullptr, 9);
         },
         "createSaleHttp",
         12250 - 900,
         7,
         {{"rounding", "redondeo", 50}, {"sale", "venta", 11400}},
         -0.5},
        {"a dollar of the change counts 18 and is worth 17.50",
         149,
         [](const std::string& order) {
             return payment(
                 order, 149,
                 {{"cashReceived", 235},
                  {"changeGiven", 85.5},
                  {"cashBreakdown", breakdown({{"bill200", 1}, {"dollar1", 2}})},
                  {"changeBreakdown",
                   breakdown(
                       {{"dollar1", 1}, {"bill50", 1}, {"coin10", 1}, {"coin5", 1}, {"coin2", 1}, {"coin1", 1}})}});
         },
         "createPaymentHttp",
         20000 + 3500 - 1750 - 6800,
         1,
         {{"income", "redondeo", 50}, {"sale", "venta", 14900}},
         0.5},
        {"typed 7 dollars on the pad for 114, 9 back",
         114,
         [](const std::string& order) {
             return payment(order, 114, {{"cashReceived", 122.5}, {"changeGiven", 9}, {"cashReceivedUSD", 7}});
         },
         "createPaymentHttp",
         12250 - 900,
         7,
         {{"rounding", "redondeo", 50}, {"sale", "venta", 11400}},
         -0.5},
        {"typed 149.50 for 149: the half peso stays out of the drawer",
         149,
         [](const std::string& order) {
             return payment(order, 149, {{"cashReceived", 149.5}, {"changeGiven", 1}});
         },
         "createPaymentHttp",
         14800,
         0,
         {{"rounding", "redondeo", 100}, {"sale", "venta", 14900}},
         -1},
        {"0.50 owed, a peso coin in and back",
         0.5,
         [](const std::string& order) {
             return payment(order, 0.5,
                            {{"cashReceived", 1},
                             {"changeGiven", 1},
                             {"cashBreakdown", breakdown({{"coin1", 1}})},
                             {"changeBreakdown", breakdown({{"coin1", 1}})}});
         },
         "createPaymentHttp",
         0,
         0,
         {{"rounding", "redondeo", 50}, {"sale", "venta", 50}},
         -0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        open("caja-1", 500.0);
        const std::string order = row.total > 0 ? pending(row.total) : std::string();
        const Json reply = ok(row.function, row.request(order));
        const std::string id = order.empty() ? reply.value("sale_id", "") : order;
        EXPECT_EQ(movementsOf(id), row.movements);
        const auto payments = cloud_.docs("order-payments", {{"orderId", cloud::Op::Eq, id}});
        ASSERT_EQ(payments.size(), 1u);
        EXPECT_DOUBLE_EQ(payments[0].get("roundingMXN").numberOr(-99), row.roundingMXN);
        // The drawer: the 500 opening in pesos, plus what the payment left.
        const std::int64_t dollarCents = row.dollars * 1750;
        const std::int64_t pesos = 50000 + row.drawer - dollarCents;
        ASSERT_EQ(pesos % 100, 0);
        const auto [expected, counted, difference] =
            close("caja-1", breakdown({{"bill100", static_cast<int>(pesos / 10000)},
                                       {"coin1", static_cast<int>(pesos % 10000 / 100)},
                                       {"dollar1", static_cast<int>(row.dollars)}}));
        EXPECT_EQ(counted, 50000 + row.drawer);
        EXPECT_EQ(expected, 50000 + row.drawer);
        EXPECT_EQ(difference, 0);
    }
}

// More change than the rule gives for what came in is refused, and nothing is written.
TEST_F(CashDrawer, MoreChangeThanTheRuleGivesIsRefused) {
    open("caja-1", 500.0);
    const auto before = cloud_.dump();
    auto sale = countedSale(nextSaleId(), 149, 200, testcloud::breakdown({{"bill200", 1}}), 52,
                            testcloud::breakdown({{"bill50", 1}, {"coin2", 1}}));
    auto r = post("createSaleHttp", sale);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json.value("message", ""), "Monto inválido: cashChange.");
    // The count says a 200 bill came in, not the 300 the request claims.
    sale = countedSale(nextSaleId(), 149, 300, testcloud::breakdown({{"bill200", 1}}), 151,
                       testcloud::breakdown({{"bill100", 1}, {"bill50", 1}, {"coin1", 1}}));
    EXPECT_EQ(post("createSaleHttp", sale).status, 400);
    EXPECT_EQ(cloud_.dump(), before);
    const std::string order = pending(114);
    const auto held = cloud_.dump();
    r = post("createPaymentHttp",
             payment(order, 114, {{"cashReceived", 122.5}, {"changeGiven", 10}, {"cashReceivedUSD", 7}}));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json.value("message", ""), "Monto inválido: changeGiven.");
    EXPECT_EQ(cloud_.dump(), held);
}

// A refund hands back, in whole pesos, what the order's cash left in the drawer; a transfer moves whole
// pesos and each drawer keeps its centavos as a rounding; both close at 0.00.
TEST_F(CashDrawer, RefundsAndTransfersMoveWholePesos) {
    const std::string keeper = cloud_.tokenOf(cloud_.supervisor);
    open("caja-1", 500.0);
    open("hub-1", 0.0, keeper);
    // 7 dollars for 114 with 9 back: the drawer holds 113.50 of it; the refund is 114.
    const std::string paid =
        ok("createSaleHttp", countedSale(nextSaleId(), 114, 123, testcloud::breakdown({{"dollar1", 7}}), 9,
                                         testcloud::breakdown({{"coin5", 1}, {"coin2", 2}})))["sale_id"]
            .get<std::string>();
    ok("updateSaleHttp", Json{{"action", "cancel"},
                              {"saleId", paid},
                              {"cancelReason", "Devolución normal"},
                              {"reverseCash", true},
                              {"reverseStock", true},
                              {"currentRegisterId", "caja-1"},
                              {"cancelledBy", {{"id", "EMP-0001"}, {"name", "Ana"}}}});
    EXPECT_EQ(movementsOf(paid),
              (std::vector<Movement>{
                  {"refund", "reembolso", 11400}, {"rounding", "redondeo", 50}, {"sale", "venta", 11400}}));
    // 100.50 to the hub: 101 in bills and coins leave the drawer.
    const Json created =
        ok("updateRegisterOnCall",
           testcloud::registerOp(
               "transfer-create", "caja-1",
               {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 100.5}, {"notes", "parcial"}}));
    ok("updateRegisterOnCall",
       testcloud::registerOp("transfer-post", "hub-1", {{"transferId", created["result"]["transferId"]}}), keeper);
    // caja-1: 500 + 7 dollars (122.50) - 9 - 114 - 101.
    const auto [expected, counted, difference] = close(
        "caja-1", testcloud::breakdown(
                      {{"bill200", 1}, {"bill50", 1}, {"bill20", 1}, {"coin5", 1}, {"coin1", 1}, {"dollar1", 7}}));
    EXPECT_EQ(counted, 50000 + 12250 - 900 - 11400 - 10100);
    EXPECT_EQ(difference, 0) << expected;
    const auto hub = close("hub-1", testcloud::breakdown({{"bill100", 1}, {"coin1", 1}}), keeper);
    EXPECT_EQ(hub[1], 10100);
    EXPECT_EQ(hub[2], 0) << hub[0];
}

// At a price of more than two decimals every dollar bill is still worth the same in every payment and in the
// count, so four bills from two payments close at 0.00 (4 x 17.255 would be 69.02; the books hold 69.04).
TEST_F(CashDrawer, TheCloseValuesEachBillAsThePaymentsDid) {
    cloud_.store->bulkSet({{"organizations/org-demo",
                            cloud::Map{{"id", "org-demo"}, {"name", "Corvane Demo"}, {"dollarPrice", 17.255}}}});
    open("caja-1", 0.0);
    // 1 dollar for 18 (credited 18, no change) and 3 dollars for 52 (51.77 up to 52).
    ok("createSaleHttp", countedSale(nextSaleId(), 18, 18, testcloud::breakdown({{"dollar1", 1}}), 0, nullptr));
    ok("createSaleHttp", countedSale(nextSaleId(), 52, 52, testcloud::breakdown({{"dollar1", 3}}), 0, nullptr));
    const auto [expected, counted, difference] = close("caja-1", testcloud::breakdown({{"dollar1", 4}}));
    EXPECT_EQ(counted, 4 * 1726);
    EXPECT_EQ(expected, 4 * 1726);
    EXPECT_EQ(difference, 0);
}
