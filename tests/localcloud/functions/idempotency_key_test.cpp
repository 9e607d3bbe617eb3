// A call with an idempotency key runs once per caller, function and key: a repeat (the terminal sending it
// again after a lost answer) gets the first reply and writes nothing; the same key with another body, or
// a key of another shape, is refused.
#include "support/test_cloud.h"

using testcloud::Json;

namespace {

class IdempotencyKeys : public ::testing::Test {
protected:
    void SetUp() override {
        cloud_.seed();
        token_ = cloud_.tokenOf(cloud_.cashier);
        // The order owes 50.00, which leaves room for the payments the tests expect to succeed: at
        // most 20 + 20 + 5 = 45. A larger sum would be refused for the balance and hide what the
        // key does.
        const auto sale = cloud_.post("createSaleHttp", testcloud::pendingSale("1700000000777", 50.0, false), token_);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty saleId_.
        ASSERT_EQ(sale.status, 200) << sale.json.dump();
        saleId_ = sale.json["sale_id"].get<std::string>();
    }
    // Pays by card, which needs no open register session: these tests pay without opening caja-1.
    // An empty `key` leaves the field out altogether instead of sending an empty text.
    Json payment(double amount, const std::string& key) const {
        Json j{{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"saleId", saleId_},       {"registerId", "caja-1"},
               {"amount", amount},    {"paymentForm", "04"},      {"paymentMethod", "card"}, {"cardType", "debit"}};
        if (!key.empty()) j["idempotencyKey"] = key;
        return j;
    }
    std::size_t payments() { return cloud_.docs("order-payments", {{"orderId", cloud::Op::Eq, saleId_}}).size(); }

    testcloud::LocalCloud cloud_;
    std::string token_;
    std::string saleId_;
};

}  // namespace

TEST_F(IdempotencyKeys, ARepeatGetsTheFirstReplyAndPaysOnce) {
    const auto first = cloud_.post("createPaymentHttp", payment(20.0, "pay-key-0001"), token_);
    ASSERT_EQ(first.status, 200) << first.json.dump();
    const auto again = cloud_.post("createPaymentHttp", payment(20.0, "pay-key-0001"), token_);
    EXPECT_EQ(again.status, 200);
    // The whole reply is compared, so anything generated on the first run has to come back
    // unchanged.
    EXPECT_EQ(again.json, first.json);
    EXPECT_EQ(payments(), 1u);
    // Another key is another payment.
    EXPECT_EQ(cloud_.post("createPaymentHttp", payment(20.0, "pay-key-0002"), token_).status, 200);
    EXPECT_EQ(payments(), 2u);
    // Without a key every call is its own.
    EXPECT_EQ(cloud_.post("createPaymentHttp", payment(5.0, ""), token_).status, 200);
    EXPECT_EQ(payments(), 3u);
}

TEST_F(IdempotencyKeys, RefusedKeysAndChangedBodiesWriteNothing) {
    ASSERT_EQ(cloud_.post("createPaymentHttp", payment(20.0, "pay-key-0003"), token_).status, 200);
    struct Case {
        const char* name;
        Json body;
        int status;
    };
    Json numeric = payment(10.0, "");
    // Set by hand because payment() takes the key as text; the eight digits would be long enough,
    // so it is the type that is wrong.
    numeric["idempotencyKey"] = 12345678;
    // 10.00 more would fit the 30.00 still owed, so the balance plays no part in these refusals. A
    // key already used with another body is a conflict, 409; a malformed key is a bad request,
    // 400.
    const Case cases[] = {
        {"same key, other amount", payment(10.0, "pay-key-0003"), 409},
        {"too short", payment(10.0, "short"), 400},
        {"not a key", payment(10.0, "pay key with spaces"), 400},
        {"a number", numeric, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cloud_.post("createPaymentHttp", c.body, token_).status, c.status);
    }
    EXPECT_EQ(payments(), 1u);
}

TEST_F(IdempotencyKeys, ARegisterOperationRunsOnce) {
    Json open = testcloud::registerOp("open", "caja-1",
                                      {{"baseCashMXN", 100.0},
                                       {"baseCashUSD", 0},
                                       {"exchangeRateUsed", 17.5},
                                       {"deviceLocation", {{"latitude", 25.67}, {"longitude", -100.3}}}});
    open["idempotencyKey"] = "open-key-0001";
    const auto first = cloud_.post("updateRegisterOnCall", open, token_);
    ASSERT_EQ(first.status, 200) << first.json.dump();
    // Without the key, opening a register that is already open answers 409. The stored reply has
    // to be found before that rule is applied.
    const auto again = cloud_.post("updateRegisterOnCall", open, token_);
    EXPECT_EQ(again.status, 200) << again.json.dump();  // not "already open": the same call
    EXPECT_EQ(again.json, first.json);
    EXPECT_EQ(cloud_.docs("register-sessions", {{"registerId", cloud::Op::Eq, "caja-1"}}).size(), 1u);
}
