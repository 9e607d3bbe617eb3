// The cash rule: what the customer is credited, the change handed back and what the drawer gains, as one
// table of payments; each row's rounding is what the amount and the drawer's difference do not cover.
#include "features/sales/domain/cash_rule.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

struct Payment {
    const char* what;
    // Counted cash, or an amount typed on the light payment's pad.
    std::optional<CashBreakdown> counted;
    double typed = 0;
    bool typedInDollars = false;
    double price;
    std::int64_t amount;
    // Expected:
    std::int64_t credit;
    std::int64_t change;
    // The change as counted out (none: handed in pesos, as the change itself).
    std::optional<CashBreakdown> changeCounted;
    std::int64_t rounding;
};

TEST(CashRule, EveryPaymentSaysWhereEachCentavoWent) {
    const Payment cases[] = {
        {"pesos only, exact", CashBreakdown{.bill100 = 1, .bill20 = 1, .coin5 = 1}, 0, false, 17.5, 12500, 12500, 0,
         std::nullopt, 0},
        {"pesos with change", CashBreakdown{.bill200 = 1}, 0, false, 17.5, 14900, 20000, 5100,
         CashBreakdown{.bill50 = 1, .coin1 = 1}, 0},
        {"7 dollars at 17.50 for 114: credited 123, 9 back", CashBreakdown{.dollar1 = 7}, 0, false, 17.5, 11400, 12300,
         900, CashBreakdown{.coin5 = 1, .coin2 = 2}, -50},
        {"5 dollars at 17.30 for 80: 7 back", CashBreakdown{.dollar1 = 5}, 0, false, 17.3, 8000, 8700, 700,
         CashBreakdown{.coin5 = 1, .coin2 = 1}, -50},
        {"100 and 2 dollars at 17.3 for 120: 35 pesos, 15 back", CashBreakdown{.bill100 = 1, .dollar1 = 2}, 0, false,
         17.3, 12000, 13500, 1500, CashBreakdown{.coin10 = 1, .coin5 = 1}, -40},
        {"9 dollars at 17.50 for 149: 158, 9 back", CashBreakdown{.dollar1 = 9}, 0, false, 17.5, 14900, 15800, 900,
         CashBreakdown{.coin5 = 1, .coin2 = 2}, -50},
        {"change handed in dollars: 2 at 17.3 count 35", CashBreakdown{.bill200 = 1}, 0, false, 17.3, 14900, 20000,
         5100, CashBreakdown{.coin10 = 1, .coin5 = 1, .coin1 = 1, .dollar1 = 2}, 40},
        {"0.50 owed on a peso coin: the coin goes back", CashBreakdown{.coin1 = 1}, 0, false, 17.5, 50, 100, 100,
         CashBreakdown{.coin1 = 1}, -50},
        {"typed 149.5 for 149: 1 back, the half peso never in the drawer", std::nullopt, 149.5, false, 17.5, 14900,
         14950, 100, std::nullopt, -100},
        {"typed 7 dollars at 17.50 for 114", std::nullopt, 7, true, 17.5, 11400, 12250, 900, std::nullopt, -50},
        {"typed 10 dollars at 17.25 for 149: 24 back", std::nullopt, 10, true, 17.25, 14900, 17250, 2400, std::nullopt,
         -50},
        {"typed 7.5 dollars: the half dollar stays out of the drawer", std::nullopt, 7.5, true, 17.5, 11400, 13125,
         1800, std::nullopt, -950},
        {"typed exact pesos", std::nullopt, 200, false, 17.5, 20000, 20000, 0, std::nullopt, 0},
    };
    for (const Payment& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t credit = c.counted ? cashrule::creditedCents(*c.counted, c.price)
                                              : cashrule::typedCreditCents(c.typed, c.typedInDollars, c.price);
        EXPECT_EQ(credit, c.credit);
        const std::int64_t change = cashrule::changeCents(credit, c.amount);
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(change % 100, 0) << "change is handed in whole pesos";
        const std::int64_t in = c.counted ? cashrule::drawerCents(*c.counted, c.price)
                                          : cashrule::typedDrawerCents(c.typed, c.typedInDollars, c.price);
        std::int64_t out = change;
        if (c.changeCounted) {
            EXPECT_EQ(cashrule::creditedCents(*c.changeCounted, c.price), change) << "the change dialog's count";
            out = cashrule::drawerCents(*c.changeCounted, c.price);
        }
        EXPECT_EQ(cashrule::roundingCents(in, out, c.amount), c.rounding);
    }
}

// A dollar bill is worth the same in every payment, so a shift's movements add up to what the drawer's
// count is worth, also at a price with more than two decimals; the credit rounds the pile, not each bill.
TEST(CashRule, TheDrawersBooksAddUp) {
    for (double price : {17.5, 17.3, 17.255, 18.0049}) {
        SCOPED_TRACE(price);
        std::int64_t books = 0;
        CashBreakdown drawer;
        for (std::int64_t dollars : {1, 3, 7, 2, 11}) {
            books += cashrule::drawerCents(CashBreakdown{.dollar1 = dollars}, price);
            drawer.dollar1 += dollars;
        }
        EXPECT_EQ(cashrule::drawerCents(drawer, price), books);
        EXPECT_EQ(cashrule::dollarBillCents(price) * drawer.dollar1, books);
    }
    EXPECT_EQ(cashrule::creditedDollarCents(2, 17.3), 3500);     // 34.60 up
    EXPECT_EQ(cashrule::creditedDollarCents(1, 17.25), 1800);    // one dollar at 17.25 counts 18
    EXPECT_EQ(cashrule::creditedDollarCents(3, 17.0), 5100);     // exact stays
    EXPECT_EQ(cashrule::creditedDollarCents(30, 16.10), 48300);  // 483.0000001 as a real, still 483
}

TEST(CashRule, ChangeIsTheExcessRoundedUpToWholePesos) {
    struct Case {
        std::int64_t credit, amount, change;
    } cases[] = {
        {12250, 11400, 900},  {11400, 11400, 0}, {11399, 11400, 0},   {100, 50, 100},
        {15001, 10000, 5100}, {0, 0, 0},         {15000, 14950, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(cashrule::changeCents(c.credit, c.amount), c.change) << c.credit;
}

// Absurd counts and typed amounts saturate instead of wrapping, and nothing typed is nothing received.
TEST(CashRule, AbsurdAndEmptyAmounts) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(cashrule::creditedCents(CashBreakdown{.bill1000 = kMax}, 17.5), kMax);
    EXPECT_EQ(cashrule::drawerCents(CashBreakdown{.dollar1 = kMax}, 17.5), kMax);
    EXPECT_EQ(cashrule::dollarsCents(1e300, 17.5), kMax);
    EXPECT_EQ(cashrule::dollarsCents(-3, 17.5), -5250);
    for (double typed : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(cashrule::typedCreditCents(typed, false, 17.5), 0);
        EXPECT_EQ(cashrule::typedDrawerCents(typed, true, 17.5), 0);
    }
}

// The figures of a sale paid in counted cash: the credit rounds the dollars up, the change the excess.
TEST(CashRule, CountedSaleFigures) {
    const cashrule::CountedCash cash = cashrule::countedCash(CashBreakdown{.bill100 = 1, .dollar1 = 3}, 134, 17.5);
    EXPECT_DOUBLE_EQ(cash.received, 153);  // 100 and 52.50 up
    EXPECT_DOUBLE_EQ(cash.change, 19);
    const cashrule::CountedCash exact = cashrule::countedCash(CashBreakdown{.bill100 = 1, .bill20 = 1}, 120, 17.5);
    EXPECT_DOUBLE_EQ(exact.change, 0);
    const cashrule::CountedCash cents = cashrule::countedCash(CashBreakdown{.bill50 = 1}, 41.5, 17.5);
    EXPECT_DOUBLE_EQ(cents.received, 50);
    EXPECT_DOUBLE_EQ(cents.change, 9);  // 8.50 up
}

}  // namespace
