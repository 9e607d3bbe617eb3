// Requests a signed-in attacker could send over HTTP: amounts that would wrap once turned into cents,
// bodies nested deep enough to exhaust a stack, documents the store cannot hold, and a cashier deciding a
// transfer to a hub she does not keep. Each is refused with nothing written, and the terminal keeps serving.
#include "localcloud/functions/fn_common.h"
#include "support/test_cloud.h"

#include <cmath>
#include <limits>

using testcloud::Json;

namespace {

class HostileRequests : public testcloud::FunctionsTest {
protected:
    // The token goes to ok() as given. The tests open caja-1 without naming one and pass the
    // supervisor's token to open hub-1.
    void openRegister(const std::string& id, double base, const std::string& token = {}) {
        ok("updateRegisterOnCall", testcloud::registerOp("open", id, {{"baseCashMXN", base}}), token);
    }
    // The server still answers a plain request after a hostile one.
    void expectStillServing() {
        const auto r = cloud_.post("getUserProfile", Json::object(), token_);
        EXPECT_EQ(r.status, 200) << r.json.dump();
    }
};

// `depth` arrays nested inside one another, as raw text (no JSON library walks it on the way out).
QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

}  // namespace

// Calls requireCents directly, without a server, so that values JSON text cannot carry, such as
// infinity and NaN, are covered as well.
TEST(MoneyRange, IsCheckedOnTheNumberAsReceived) {
    struct Case {
        const char* name;
        cloud::Value amount;
        std::optional<std::int64_t> cents;  // nothing: refused
    };
    // The cap is 10,000,000.00, or 1,000,000,000 cents. 1e16 is 1e18 cents, which still fits 64
    // bits, so it takes the cap to refuse it; 9.3e16 is 9.3e18 cents, past the signed limit of
    // about 9.22e18. The last row is about rounding: 0.285 is stored slightly low and times 100
    // gives 28.499999999999996, so multiplying and rounding would yield 28 where 29 is expected.
    const std::vector<Case> cases{
        {"largest valid", cloud::Value(10'000'000.0), 1'000'000'000},
        {"largest valid as an integer", cloud::Value(10'000'000), 1'000'000'000},
        {"one cent too many", cloud::Value(10'000'000.01), std::nullopt},
        {"1e16", cloud::Value(1e16), std::nullopt},
        {"9.3e16 (wraps once in cents)", cloud::Value(9.3e16), std::nullopt},
        {"1e308", cloud::Value(1e308), std::nullopt},
        {"largest integer", cloud::Value(std::numeric_limits<std::int64_t>::max()), std::nullopt},
        {"infinity", cloud::Value(std::numeric_limits<double>::infinity()), std::nullopt},
        {"NaN", cloud::Value(std::nan("")), std::nullopt},
        {"negative", cloud::Value(-0.01), std::nullopt},
        {"half cent rounds away from zero", cloud::Value(0.285), 29},
    };
    for (const auto& c : cases) {
        const cloud::Map body{{"amount", c.amount}};
        if (c.cents) {
            EXPECT_EQ(localcloud::fn::requireCents(body, "amount"), *c.cents) << c.name;
        } else {
            // A returned value reaches ADD_FAILURE, which records the row and lets the loop go on.
            // An exception of another type is not caught here and fails the whole test.
            try {
                localcloud::fn::requireCents(body, "amount");
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const localcloud::fn::FnError& e) {
                EXPECT_EQ(e.status(), 400) << c.name;
                EXPECT_EQ(e.message(), "Monto inválido: amount.") << c.name;
            }
        }
    }
}

TEST_F(HostileRequests, HugeAmountsAreRefusedInEveryMoneyFieldWithNothingWritten) {
    // caja-1 has an open session before any request, so a missing session cannot be the reason a
    // payment or transfer is refused.
    openRegister("caja-1", 100.0);
    const Json pending = ok("createSaleHttp", testcloud::pendingSale("1700000000901", 50.0, false));
    const std::string orderId = pending["sale_id"];
    // Valid apart from the field a row replaces: 20.00 is below the 50.00 owed, and the cash
    // received matches one counted bill of 20.
    const Json payment{{"orgId", "org-demo"},     {"branchId", "suc-centro"},
                       {"saleId", orderId},       {"registerId", "caja-1"},
                       {"amount", 20.0},          {"paymentForm", "01"},
                       {"paymentMethod", "cash"}, {"cashReceived", 20.0},
                       {"changeGiven", 0.0},      {"cashBreakdown", testcloud::breakdown({{"bill20", 1}})}};
    const Json transfer = testcloud::registerOp(
        "transfer-create", "caja-1", {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 10.0}});

    struct Field {
        const char* name;
        std::string function;
        Json body;
        // Writes the amount into the field under test and leaves the rest of the body as it was.
        std::function<void(Json&, double)> put;
    };
    const std::vector<Field> fields{
        {"kitchen order total", "createSaleHttp", testcloud::pendingSale("1700000000902", 50.0, true),
         [](Json& j, double v) {
             // Total and balance change together, so a disagreement between the two cannot be what
             // earns the 400.
             j["sale"]["total"] = v;
             j["sale"]["balance"] = v;
         }},
        {"sale line price", "createSaleHttp", testcloud::pendingSale("1700000000903", 50.0, false),
         [](Json& j, double v) { j["sale"]["products"][0]["price"] = v; }},
        {"cash received", "createSaleHttp",
         testcloud::countedCashSale("1700000000904", 178.0, 200.0, testcloud::breakdown({{"bill200", 1}})),
         [](Json& j, double v) { j["sale"]["cashReceived"] = v; }},
        {"change", "createSaleHttp",
         testcloud::countedCashSale("1700000000905", 178.0, 200.0, testcloud::breakdown({{"bill200", 1}})),
         [](Json& j, double v) { j["sale"]["cashChange"] = v; }},
        {"change remaining", "createSaleHttp", testcloud::pendingSale("1700000000906", 50.0, false),
         [](Json& j, double v) { j["sale"]["changeRemaining"] = v; }},
        {"payment amount", "createPaymentHttp", payment, [](Json& j, double v) { j["amount"] = v; }},
        {"payment change", "createPaymentHttp", payment, [](Json& j, double v) { j["changeGiven"] = v; }},
        {"opening cash", "updateRegisterOnCall", testcloud::registerOp("open", "hub-1", {{"baseCashMXN", 0.0}}),
         [](Json& j, double v) { j["data"]["baseCashMXN"] = v; }},
        {"transfer amount", "updateRegisterOnCall", transfer, [](Json& j, double v) { j["data"]["amount"] = v; }},
    };
    const auto before = cloud_.dump();
    // Three amounts over nine fields make 27 requests. In cents they are 1e18, which fits 64 bits,
    // 9.3e18, which does not, and a value beyond the range of a double. A check made after the
    // conversion would therefore meet three different situations, while the expected answer is 400
    // in each.
    for (const double amount : {1e16, 9.3e16, 1e308}) {
        for (const auto& f : fields) {
            // A fresh copy for each request, so the amount written in one round does not stay in
            // the table for the next.
            Json body = f.body;
            f.put(body, amount);
            const auto r = post(f.function, body);
            EXPECT_EQ(r.status, 400) << f.name << " " << amount << " " << r.json.dump();
            // Compared after each request rather than once at the end, so a failure names the
            // field and amount that wrote something.
            EXPECT_EQ(cloud_.dump(), before) << f.name << " " << amount;
        }
    }
    // The largest valid amount is taken, and stored as it came.
    ok("updateRegisterOnCall", testcloud::registerOp("open", "hub-1", {{"baseCashMXN", 10'000'000.0}}),
       cloud_.tokenOf(cloud_.supervisor));
    // The three refused openings of hub-1 must have left no session, so the one found here belongs
    // to the supervisor's call.
    const auto sessions = cloud_.docs("register-sessions", {{"registerId", cloud::Op::Eq, "hub-1"}});
    ASSERT_EQ(sessions.size(), 1u);
    // The session holds the amount as a double in pesos, not as 1,000,000,000 cents: cents serve
    // for checking and arithmetic, not for this stored field.
    EXPECT_EQ(sessions[0].get("baseCashMXN"), cloud::Value(10'000'000.0));
}

TEST_F(HostileRequests, DeeplyNestedBodiesAreRefusedBeforeAnythingWalksThem) {
    const auto before = cloud_.dump();
    // 100 000 arrays under the key each function reads: about 200 KB, within the size limit.
    const std::vector<std::pair<std::string, QByteArray>> cases{
        {"createSaleHttp", "{\"sale\":" + nestedArrays(100'000) + "}"},
        {"createPaymentHttp", "{\"amount\":" + nestedArrays(100'000) + "}"},
        {"updateSaleHttp", "{\"saleId\":" + nestedArrays(100'000) + "}"},
        {"createInvoiceHttp", "{\"orderId\":" + nestedArrays(100'000) + "}"},
        {"updateRegisterOnCall", "{\"data\":" + nestedArrays(100'000) + "}"},
        {"getUserProfile", "{\"data\":" + nestedArrays(100'000) + "}"},
        {"just past the limit", "{\"data\":" + nestedArrays(32) + "}"},
    };
    for (const auto& [function, body] : cases) {
        // The last row's first element is a label and not a function name, so it is mapped to a
        // real one. With 32 arrays inside the object it has 33 levels, one more than is accepted.
        const std::string fn = function == "just past the limit" ? "getUserProfile" : function;
        const auto r = cloud_.post(fn, body, token_);
        EXPECT_EQ(r.status, 400) << function;
        // The refusal must itself be a JSON object: a dropped connection or a plain text error
        // would not do.
        EXPECT_TRUE(r.json.is_object()) << function;
        expectStillServing();
    }
    // 32 levels in all (the object and 31 arrays) are still a request.
    EXPECT_EQ(cloud_.post("getUserProfile", "{\"data\":" + nestedArrays(31) + "}", token_).status, 200);
    // Brackets inside texts are not nesting.
    const QByteArray quoted = "{\"data\":\"" + QByteArray(1000, '[') + "\\\"" + QByteArray(1000, '{') + "\"}";
    // The escaped quote sits between the two runs of brackets. A scan that ended the string there
    // would count the 1000 braces after it as levels and refuse a body that has one.
    EXPECT_EQ(cloud_.post("getUserProfile", quoted, token_).status, 200);
    // Covers the accepted requests as well: getUserProfile only reads, so the dump is the same
    // after the whole test.
    EXPECT_EQ(cloud_.dump(), before);
}

TEST_F(HostileRequests, ASaleLineWhoseProductTheStoreCannotHoldIsRefused) {
    openRegister("caja-1", 100.0);
    const auto before = cloud_.dump();
    struct Case {
        const char* name;
        Json product;
    };
    Json deep = Json::object();
    // Wrapping an empty map 19 times gives 20 maps in all. In the request they start at level 5,
    // after the body, `sale`, `products` and the line, and end at level 24. That is under the 32
    // levels a body may have, so the refusal has to come from the check on what a document can
    // hold.
    for (int i = 0; i < 19; ++i) deep = Json{{"inner", deep}};
    const std::vector<Case> cases{
        {"maps nested 19 levels", deep},
        {"arrays inside arrays", Json{{"options", Json::array({Json::array({1, 2})})}}},
        {"a reserved key", Json{{"__name__", "x"}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Adding 10 keeps the suffix at two digits, so the ids run 1700000000910, 911 and 912. A
        // different id for each row means none can be taken for a repeat of an earlier sale.
        Json sale = testcloud::pendingSale("17000000009" + std::to_string(10 + n++), 25.0, false);
        // Only the product inside the first line is replaced; the rest stays a valid pending sale.
        sale["sale"]["products"][0]["product"] = c.product;
        const auto r = post("createSaleHttp", sale);
        EXPECT_EQ(r.status, 400) << c.name << " " << r.json.dump();
        EXPECT_EQ(r.json["success"], false) << c.name;
        EXPECT_EQ(cloud_.dump(), before) << c.name;
    }
    expectStillServing();
}

TEST_F(HostileRequests, OnlyTheHubsKeeperDecidesATransferAndNeverItsSender) {
    // A cashier who keeps both her register and the hub: she may send, but not approve her own transfer.
    const auto both = cloud_.addCashier("doble@corvane.test", "EMP-0003", "org-demo", "suc-centro", "caja-1");
    // Written straight to the store, not through a function. Merge keeps the other fields of the
    // membership, while the list is replaced as a whole, which is why it names caja-1 again beside
    // hub-1.
    cloud_.store->commit({{cloud::DocumentWrite::Kind::Merge, "user-memberships/EMP-0003_suc-centro",
                           cloud::Map{{"registers", cloud::Map{{"cash", cloud::List{"caja-1", "hub-1"}}}}}}});
    const std::string supervisorToken = cloud_.tokenOf(cloud_.supervisor);
    const std::string bothToken = cloud_.tokenOf(both);
    // 500.00 in the drawer covers both transfers, 100.00 and 50.00, so neither is refused for lack
    // of funds.
    openRegister("caja-1", 500.0);
    openRegister("hub-1", 0.0, supervisorToken);
    // Finds the new transfer by its amount, so two calls in one test must use different amounts;
    // with equal ones the query would return two documents and the count check would fail.
    auto send = [&](double amount, const std::string& token) {
        ok("updateRegisterOnCall",
           testcloud::registerOp(
               "transfer-create", "caja-1",
               {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", amount}, {"notes", ""}}),
           token);
        const auto transfers = cloud_.docs("register-transfers", {{"amount", cloud::Op::Eq, amount}});
        // An EXPECT and not an ASSERT, because ASSERT can only be used in functions returning
        // void. The next line therefore has to handle an empty result itself.
        EXPECT_EQ(transfers.size(), 1u);
        return transfers.empty() ? std::string() : transfers[0].id();
    };
    const std::string fromCashier = send(100.0, token_);
    const std::string fromBoth = send(50.0, bothToken);

    struct Case {
        const char* name;
        std::string action;
        std::string transferId;
        std::string token;
    };
    // The two pairs are refused for different reasons. In the first the sender does not keep
    // hub-1. In the second the caller does keep it, so only having sent the transfer can stand in
    // the way. Rejecting is held to the same rule as approving.
    const std::vector<Case> refused{
        {"the sender approves at the hub she does not keep", "transfer-post", fromCashier, token_},
        {"the sender rejects at the hub she does not keep", "transfer-reject", fromCashier, token_},
        {"the hub's keeper approves her own transfer", "transfer-post", fromBoth, bothToken},
        {"the hub's keeper rejects her own transfer", "transfer-reject", fromBoth, bothToken},
    };
    // Taken after both transfers were created, so the comparison also shows that they are still
    // pending after each refusal.
    const auto before = cloud_.dump();
    for (const auto& c : refused) {
        const auto r = post("updateRegisterOnCall",
                            testcloud::registerOp(c.action, "hub-1", {{"transferId", c.transferId}}), c.token);
        EXPECT_EQ(r.status, 403) << c.name;
        EXPECT_EQ(r.json["error"]["message"],
                  "Solo el responsable de la caja concentradora puede decidir esta transferencia.")
            << c.name;
        EXPECT_EQ(cloud_.dump(), before) << c.name;
    }

    // The supervisor keeps the hub: she approves one and rejects the other.
    ok("updateRegisterOnCall", testcloud::registerOp("transfer-post", "hub-1", {{"transferId", fromCashier}}),
       supervisorToken);
    ok("updateRegisterOnCall", testcloud::registerOp("transfer-reject", "hub-1", {{"transferId", fromBoth}}),
       supervisorToken);
    EXPECT_EQ(cloud_.store->get("register-transfers/" + fromCashier)->get("status"), cloud::Value("posted"));
    EXPECT_EQ(cloud_.store->get("register-transfers/" + fromBoth)->get("status"), cloud::Value("rejected"));
    // Approval writes two movements carrying the transfer's id, while a rejection writes none.
    // Money is therefore recorded as moved when the transfer is decided, not when it is sent.
    EXPECT_EQ(cloud_.docs("register-transactions", {{"transferId", cloud::Op::Eq, fromCashier}}).size(), 2u);
    EXPECT_TRUE(cloud_.docs("register-transactions", {{"transferId", cloud::Op::Eq, fromBoth}}).empty());
}
