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
        {M::cash, 149.99, 149},
        {M::card, 149.99, 149.99},
        {M::transfer, 149.99, 149.99},
        {M::cash, 100, 100},
        {M::cash, 0, 0},
        {M::cash, -5, 0},
        {M::cash, 56.99999999999999, 57},  // noise below a whole
                                           // peso is not a peso less
        {M::cash, 0.4, 0.4},
        {M::card, -5, -5},  // under one peso: its cents, or it is never settled
        {M::cash, 0.005, 0.01},
        {M::cash, 1.5, 1},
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
        {"149.5", false, 17.5, 149, 149.5, 1, true},    // the change rounded up to whole pesos
        {"10", true, 17.25, 149, 172.5, 24, true},      // dollars at the price, not rounded; 23.50 back is 24
        {"7", true, 17.5, 114, 122.5, 9, true},         // 8.50 back is 9
        {"5", true, 17.3, 80, 86.5, 7, true},           // 6.50 back is 7
        {"3", true, 17.5, 52, 52.5, 1, true},           // 3 dollars are 52.50
        {"3", true, 17.5, 53, 52.5, 0, false},          // so they do not cover 53
        {"1", true, 16.333, 10, 16.33, 7, true},        // a price of more decimals, to the cent
        {"148.99995", false, 17.5, 149, 149, 0, true},  // to the cent
        {"148.99", false, 17.5, 149, 148.99, 0, false},
        {"1", false, 17.5, 0.5, 1, 1, true},  // only cents owed: the change rounds them in the customer's favour
        {"", false, 17.5, 149, 0, 0, false},
        {".", false, 17.5, 149, 0, 0, false},  // not a number: 0 received
        {"", false, 17.5, 0, 0, 0, true},      // nothing due
        {"", false, 17.5, -3, 0, 0, true},
        {"-20", false, 17.5, 10, 0, 0, false},          // not above 0
        {" 200 ", false, 17.5, 149.99, 200, 51, true},  // trimmed; charged 149
        {"10", true, 0, 149, 10, 0, false},             // a price not above 0 counts as 1
        {"10", true, -4, 5, 10, 5, true},
        {"2.5", true, 17.5, 40, 43.75, 4, true},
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
        // Dollars typed go with the result, so the drawer's books take their whole bills.
        if (c.dollars && c.received > 0) {
            EXPECT_TRUE(r.receivedDollars && *r.receivedDollars == lightpay::typedAmount(c.text));
        } else if (!c.dollars) {
            EXPECT_FALSE(r.receivedDollars);
        }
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
        LightPaymentInputs in{
            .method = c.method, .cardType = c.cardType, .amountText = "200", .referenceText = c.reference};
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
        std::int64_t amount;  // cents
        std::int64_t entered;
        bool confirmReceived;
        std::int64_t receivedDiff;
    } cases[] = {
        {"100 + 50 for 149", {{"100", 1}, {"50", 1}}, 20, 14900, 15000, true, 100},
        {"8 dollars short", {{"dollar1", 8}}, 17.5, 14900, 14000, false, 900},
        {"9 dollars: 157.50 up to 158", {{"dollar1", 9}}, 17.5, 14900, 15800, true, 900},
        {"3 dollars count 53", {{"dollar1", 3}}, 17.5, 5300, 5300, true, 0},
        {"one dollar at 17.25 counts 18", {{"dollar1", 1}}, 17.25, 1800, 1800, true, 0},
        {"2 dollars at 17.3 count 35", {{"dollar1", 2}}, 17.3, 3500, 3500, true, 0},
        {"the difference rounded up", {{"100", 1}, {"50", 1}}, 20, 14950, 15000, true, 100},
        {"short by cents, rounded up", {{"100", 1}}, 20, 10050, 10000, false, 100},
        {"a coin for cents owed", {{"1", 1}}, 20, 50, 100, true, 100},
        {"30 dollars at 16.10 are 483", {{"dollar1", 30}}, 16.10, 48300, 48300, true, 0},
        {"every peso key",
         {{"1000", 1},
          {"500", 1},
          {"200", 1},
          {"100", 1},
          {"50", 1},
          {"20", 1},
          {"10", 1},
          {"5", 1},
          {"2", 1},
          {"1", 1}},
         20,
         188800,
         188800,
         true,
         0},
        {"nothing", {}, 20, 0, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CashCount count;
        for (const auto& [k, n] : c.counts)
            for (int i = 0; i < n; ++i) count.plus(k);
        EXPECT_EQ(count.enteredCents(c.price), c.entered);
        EXPECT_EQ(count.pesoPart() * 100 + count.dollarCents(c.price), c.entered);
        EXPECT_EQ(cashcount::canConfirmReceived(count.enteredCents(c.price), c.amount), c.confirmReceived);
        EXPECT_EQ(cashcount::receivedDifference(count.enteredCents(c.price), c.amount), c.receivedDiff);
    }
}

// The count must make the change exactly: the change is whole pesos, and so is every count.
TEST(CashCountRules, ChangeMatchesExactly) {
    using S = cashcount::ChangeStatus;
    struct Case {
        std::vector<std::pair<std::string, int>> counts;
        double price;
        std::int64_t change;  // cents
        S status;
        std::int64_t diff;
    } cases[] = {
        {{{"50", 1}, {"1", 1}}, 20, 5100, S::ready, 0},
        {{{"50", 1}, {"1", 2}}, 20, 5100, S::over, 100},
        {{{"50", 1}}, 20, 5100, S::short_, 100},
        {{{"dollar1", 3}}, 17, 5100, S::ready, 0},
        {{}, 20, 0, S::ready, 0},
        {{{"dollar1", 1}, {"1", 1}}, 17.5, 1900, S::ready, 0},  // a dollar counts 18
        {{{"10", 1}, {"5", 1}, {"2", 2}}, 17.5, 1900, S::ready, 0},
        {{{"dollar1", 2}, {"10", 1}, {"5", 1}, {"1", 1}}, 17.3, 5100, S::ready, 0},  // 35 + 16
        {{{"1", 51}}, 20, 5150, S::short_, 50},  // a change with centavos is never met (never asked for)
    };
    for (const auto& c : cases) {
        CashCount count;
        for (const auto& [k, n] : c.counts)
            for (int i = 0; i < n; ++i) count.plus(k);
        const auto entered = count.enteredCents(c.price);
        EXPECT_EQ(cashcount::changeStatus(entered, c.change), c.status) << c.change;
        EXPECT_EQ(cashcount::canConfirmChange(entered, c.change), c.status == S::ready);
        EXPECT_EQ(cashcount::changeDifference(entered, c.change), c.diff);
    }
}

TEST(CashCountRules, FieldTextAndButtons) {
    using Typed = CashCount::Typed;
    struct Step {
        const char* text;  // nullptr: press minus
        std::int64_t after;
        Typed typed = Typed::counted;
    } steps[] = {
        {"12", 12},
        {"-3", 12, Typed::ignored},
        {"", 0},
        {"25000", 0, Typed::overBound},  // past the bound of $100 bills (9999): refused, the count stays
        {"9999", 9999},
        {"10000", 9999, Typed::overBound},
        {"abc", 0},
        {"7", 7},
        {"2.5", 0},
        {" 4 ", 4},
        {"+6", 6},
        {"99999999999999999999999", 6, Typed::overBound},  // more digits than a number holds: far past it
        {"-99999999999999999999999", 6, Typed::ignored},
        {nullptr, 5},
        {nullptr, 4},
    };
    CashCount count;
    for (const auto& s : steps) {
        if (s.text)
            EXPECT_EQ(count.setFromText("100", s.text), s.typed) << s.text;
        else
            count.minus("100");
        EXPECT_EQ(count.count("100"), s.after) << (s.text ? s.text : "minus");
    }
    for (int i = 0; i < 4; ++i) count.minus("100");
    EXPECT_EQ(count.count("100"), 0);
    count.minus("100");  // at 0 nothing happens
    EXPECT_EQ(count.count("100"), 0);
    EXPECT_TRUE(count.plus("dollar1"));
    EXPECT_TRUE(count.plus("dollar1"));
    count.minus("dollar1");
    const CashBreakdown b = count.toBreakdown();
    EXPECT_EQ(b.dollar1, 1);
    EXPECT_EQ(b.bill100, 0);
}

TEST(CashCountRules, EveryRowStopsAtItsBound) {
    // One bound per denomination, the same in every count screen: a count up to it is taken, one past it
    // (typed, or "+" at it) is refused and the count stays.
    CashCount count;
    std::int64_t pesos = 0;
    for (const CashDenomination& d : kCashDenominations) {
        SCOPED_TRACE(d.label);
        EXPECT_GE(d.maxCount, 1000);  // no bound refuses a real drawer's count
        EXPECT_LE(d.maxCount, 9999);
        EXPECT_LE(d.maxCount * d.pesos, 1'000'000);  // the dollar row's face value is 0
        EXPECT_EQ(count.setFromText(d.label, std::to_string(d.maxCount + 1)), CashCount::Typed::overBound);
        EXPECT_EQ(count.count(d.label), 0);
        EXPECT_EQ(count.setFromText(d.label, std::to_string(d.maxCount - 1)), CashCount::Typed::counted);
        EXPECT_TRUE(count.plus(d.label));
        EXPECT_FALSE(count.plus(d.label));
        EXPECT_EQ(count.count(d.label), d.maxCount);
        pesos += d.maxCount * d.pesos;
    }
    EXPECT_EQ(count.pesoPart(), pesos);
    EXPECT_EQ(count.enteredCents(17.5), pesos * 100 + 17498300);  // 9999 dollars: 174982.50 rounded up
    EXPECT_EQ(countBoundText(kCashDenominations[0]), "Máximo 1000 billetes de $1000.");
    EXPECT_EQ(countBoundText(kCashDenominations[6]), "Máximo 9999 monedas de $10.");
    EXPECT_EQ(countBoundText(kCashDenominations[10]), "Máximo 9999 billetes de 1 dólar.");
}

}  // namespace
