// The rules of the light payment modal, of the cash count dialogs and of the numeric pad, as tables.

#include "features/pos/presentation/payment/cash_count.h"
#include "features/pos/presentation/payment/light_payment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using M = LightPaymentMethod;

TEST(LightPaymentRules, ChargedAmountFloorsCashOnly) {
    struct Case {
        M method;
        double total;
        double charged;
    } cases[] = {
        {M::cash, 149.99, 149},  {M::card, 149.99, 149.99}, {M::transfer, 149.99, 149.99},
        {M::cash, 100, 100},     {M::cash, 0, 0},           {M::cash, -5, 0},
        {M::cash, 56.99999999999999, 57},  // noise below a whole peso is not a peso less
        {M::cash, 0.4, 0},       {M::card, -5, -5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(lightpay::chargedAmount(c.method, c.total), c.charged) << c.total;
}

TEST(LightPaymentRules, ReceivedChangeAndConfirm) {
    struct Case {
        const char* text;
        bool dollars;
        double price;
        double total;
        double received;
        double change;
        bool confirm;
    } cases[] = {
        {"149.5", false, 17.5, 149, 149.5, 1, true},       // change rounded up
        {"10", true, 17.25, 149, 172.5, 24, true},         // dollars at the price, unrounded
        {"148.99995", false, 17.5, 149, 148.99995, 0, true},  // within 0.0001
        {"148.99", false, 17.5, 149, 148.99, 0, false},
        {"", false, 17.5, 149, 0, 0, false},
        {".", false, 17.5, 149, 0, 0, false},              // not a number: 0 received
        {"", false, 17.5, 0, 0, 0, true},                  // nothing due
        {"", false, 17.5, -3, 0, 0, true},
        {"-20", false, 17.5, 10, 0, 0, false},             // not above 0
        {" 200 ", false, 17.5, 149.99, 200, 51, true},     // trimmed; charged 149
        {"10", true, 0, 149, 10, 0, false},                // a price not above 0 counts as 1
        {"10", true, -4, 5, 10, 5, true},
        {"1e2", false, 17.5, 50, 100, 50, true},
        {"12abc", false, 17.5, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LightPaymentInputs in{.method = M::cash, .dollarInput = c.dollars, .amountText = c.text};
        const double price = lightpay::effectiveDollarPrice(c.price);
        EXPECT_DOUBLE_EQ(lightpay::receivedPesos(in.amountText, in.dollarInput, price), c.received);
        EXPECT_EQ(lightpay::canConfirm(in, c.total, price), c.confirm);
        const auto r = lightpay::buildResult(in, c.total, price);
        EXPECT_DOUBLE_EQ(r.received, c.received);
        EXPECT_DOUBLE_EQ(r.change, c.change);
        EXPECT_DOUBLE_EQ(r.amount, lightpay::chargedAmount(M::cash, c.total));
        EXPECT_EQ(r.paymentForm(), "01");
        EXPECT_EQ(r.saleType(), "Efectivo");
        EXPECT_FALSE(r.cardType);
    }
}

TEST(LightPaymentRules, CardAndTransferResults) {
    struct Case {
        M method;
        std::string cardType;
        std::string reference;
        bool confirm;
        std::string form;
        std::string saleType;
        std::optional<std::string> cardOut;
        std::optional<std::string> refOut;
    } cases[] = {
        {M::card, kCardDebit, "", true, "28", "Tarjeta", kCardDebit, std::nullopt},
        {M::card, kCardCredit, "", true, "04", "Tarjeta", kCardCredit, std::nullopt},
        {M::card, kCardCredit, " 778 ", true, "04", "Tarjeta", kCardCredit, "778"},
        {M::transfer, kCardDebit, "", false, "03", "Transferencia", std::nullopt, std::nullopt},
        {M::transfer, kCardDebit, "   ", false, "03", "Transferencia", std::nullopt, std::nullopt},
        {M::transfer, kCardCredit, "00123", true, "03", "Transferencia", std::nullopt, "00123"},
        // The reference belongs to the modal, not to a method: a cash result carries it too.
        {M::cash, kCardCredit, "55", true, "01", "Efectivo", std::nullopt, "55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        LightPaymentInputs in{.method = c.method, .cardType = c.cardType, .amountText = "200", .referenceText = c.reference};
        EXPECT_EQ(lightpay::canConfirm(in, 149.99, 17.5), c.confirm);
        const auto r = lightpay::buildResult(in, 149.99, 17.5);
        EXPECT_EQ(r.paymentForm(), c.form);
        EXPECT_EQ(r.saleType(), c.saleType);
        EXPECT_EQ(r.cardType, c.cardOut);
        EXPECT_EQ(r.referenceNumber, c.refOut);
        if (c.method != M::cash) {
            EXPECT_DOUBLE_EQ(r.amount, 149.99);
            EXPECT_DOUBLE_EQ(r.received, 149.99);
            EXPECT_DOUBLE_EQ(r.change, 0);
        }
    }
}

TEST(LightPaymentRules, QuickSuggestions) {
    struct Case {
        double charged;
        std::vector<double> list;
        std::vector<std::string> labels;
    } cases[] = {
        {149, {149, 100, 200, 500}, {"Exacto", "$100", "$200", "$500"}},
        {100, {100, 200, 500}, {"Exacto", "$200", "$500"}},
        {750, {750, 100, 200, 500}, {"Exacto", "$100", "$200", "$500"}},
        {500, {500, 100, 200}, {"Exacto", "$100", "$200"}},
        {0, {0, 100, 200, 500}, {"Exacto", "$100", "$200", "$500"}},
    };
    for (const auto& c : cases) {
        const auto got = lightpay::cashQuickSuggestions(c.charged);
        EXPECT_EQ(got, c.list);
        for (std::size_t i = 0; i < got.size() && i < c.labels.size(); ++i)
            EXPECT_EQ(lightpay::quickSuggestionLabel(i, got[i]), c.labels[i]);
    }
    EXPECT_EQ(lightpay::quickAmountText(149), "149");
    EXPECT_EQ(lightpay::quickAmountText(0), "0");
    EXPECT_EQ(lightpay::quickAmountText(149.5), "149.50");
}

TEST(CashCountRules, TotalsAndConfirmation) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> counts;
        double price;
        double amount;
        std::int64_t entered;
        bool confirmReceived;
        double receivedDiff;
    } cases[] = {
        {"100 + 50 for 149", {{"100", 1}, {"50", 1}}, 20, 149, 150, true, 1},
        {"8 dollars short", {{"dollar1", 8}}, 17.5, 149, 140, false, 9},
        {"9 dollars round up", {{"dollar1", 9}}, 17.5, 149, 158, true, 9},
        {"one dollar at 17.25", {{"dollar1", 1}}, 17.25, 18, 18, true, 0},
        {"half peso rounds the difference up", {{"100", 1}, {"50", 1}}, 20, 149.5, 150, true, 1},
        {"30 dollars at 16.10 are 483", {{"dollar1", 30}}, 16.10, 483, 483, true, 0},
        {"every peso key", {{"1000", 1}, {"500", 1}, {"200", 1}, {"100", 1}, {"50", 1}, {"20", 1},
                            {"10", 1}, {"5", 1}, {"2", 1}, {"1", 1}}, 20, 1888, 1888, true, 0},
        {"nothing", {}, 20, 0, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CashCount count;
        for (const auto& [k, n] : c.counts)
            for (int i = 0; i < n; ++i) count.plus(k);
        EXPECT_EQ(count.enteredTotal(c.price), c.entered);
        EXPECT_EQ(cashcount::canConfirmReceived(count.enteredTotal(c.price), c.amount), c.confirmReceived);
        EXPECT_DOUBLE_EQ(cashcount::receivedDifference(count.enteredTotal(c.price), c.amount), c.receivedDiff);
    }
}

TEST(CashCountRules, ChangeMustMatchExactly) {
    using S = cashcount::ChangeStatus;
    struct Case {
        std::vector<std::pair<std::string, int>> counts;
        double price;
        double change;
        S status;
        double diff;
    } cases[] = {
        {{{"50", 1}, {"1", 1}}, 20, 51, S::ready, 0},
        {{{"50", 1}, {"1", 2}}, 20, 51, S::over, 1},
        {{{"50", 1}}, 20, 51, S::short_, 1},
        {{{"dollar1", 3}}, 17, 51, S::ready, 0},
        {{}, 20, 0, S::ready, 0},
        {{{"1", 51}}, 20, 51.5, S::short_, 0.5},  // a fractional change can never be matched
        {{{"1", 52}}, 20, 51.5, S::over, 0.5},
        {{{"1", 51}}, 20, 50.99999999999999, S::ready, 0},  // noise in the change is not a cent
    };
    for (const auto& c : cases) {
        CashCount count;
        for (const auto& [k, n] : c.counts)
            for (int i = 0; i < n; ++i) count.plus(k);
        const auto entered = count.enteredTotal(c.price);
        EXPECT_EQ(cashcount::changeStatus(entered, c.change), c.status) << c.change;
        EXPECT_EQ(cashcount::canConfirmChange(entered, c.change), c.status == S::ready);
        EXPECT_NEAR(cashcount::changeDifference(entered, c.change), c.diff, 1e-9);
    }
}

TEST(CashCountRules, FieldTextAndButtons) {
    struct Step {
        const char* text;  // nullptr: press minus
        std::int64_t after;
    } steps[] = {
        {"12", 12}, {"-3", 12}, {"", 0}, {"25000", 25000}, {"abc", 0}, {"7", 7}, {"2.5", 0},
        {" 4 ", 4}, {"+6", 6}, {"99999999999999999999999", 0}, {nullptr, 0}, {nullptr, 0},
    };
    CashCount count;
    for (const auto& s : steps) {
        if (s.text)
            count.setFromText("100", s.text);
        else
            count.minus("100");
        EXPECT_EQ(count.count("100"), s.after) << (s.text ? s.text : "minus");
    }
    count.plus("dollar1");
    count.plus("dollar1");
    count.minus("dollar1");
    const CashBreakdown b = count.toBreakdown();
    EXPECT_EQ(b.dollar1, 1);
    EXPECT_EQ(b.bill100, 0);
    // Absurd counts saturate instead of wrapping to a negative total.
    CashCount huge;
    huge.setFromText("1000", "9000000000000000000");
    huge.setFromText("500", "9000000000000000000");
    EXPECT_GT(huge.enteredTotal(20), 0);
}

}  // namespace
