// Whole-peso rounding must not gain or lose a peso through floating-point noise.
#include "common/money.h"

#include <gtest/gtest.h>

namespace {

using namespace corvane::money;

// Compares peso roundings, cent counts and printed texts with fixed results, including amounts
// that carry binary noise. Rounding to cents first is what keeps them right: 30 * 16.10 comes out
// slightly over 483, and a direct ceiling would give 484.
TEST(Money, RoundsToCentsBeforeWholePesos) {
    struct Case {
        double amount;
        double floor, ceil;
    };
    const Case cases[] = {
        {30 * 16.10, 483, 483},       // 483.00000000000006
        {56.99999999999999, 57, 57},  // noise below a whole peso
        {0.1 + 0.2, 0, 1},            // 0.30000000000000004
        {483.01, 483, 484},          {99.5, 99, 100},         {0, 0, 0}, {-2.5, -3, -2},
        {-0.1 - 0.2, -1, 0},         {1e7 + 0.004, 1e7, 1e7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floorPesos(c.amount), c.floor) << c.amount;
        EXPECT_EQ(ceilPesos(c.amount), c.ceil) << c.amount;
        EXPECT_EQ(floorPesosInt(c.amount), static_cast<std::int64_t>(c.floor)) << c.amount;
        EXPECT_EQ(ceilPesosInt(c.amount), static_cast<std::int64_t>(c.ceil)) << c.amount;
    }
}

TEST(Money, CentsRoundHalfAwayFromZeroAsTheDecimalReads) {
    // The double nearest to 1.005 lies just below it, so plain rounding of 100 times the amount
    // would give 100; the half has to count as the decimal reads.
    EXPECT_EQ(toCents(1.005), 101);
    EXPECT_EQ(toCents(-1.005), -101);
    EXPECT_EQ(toCents(2.675), 268);
    EXPECT_EQ(toCents(0.004), 0);
    EXPECT_EQ(toCents(16.10 * 3), 4830);
    EXPECT_EQ(toCents(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_DOUBLE_EQ(roundToCents(0.1 + 0.2), 0.3);
    EXPECT_EQ(roundToCents(56.99999999999999), 57.0);
}

TEST(Money, TwoDecimalTexts) {
    EXPECT_EQ(twoDecimals(5), "5.00");
    EXPECT_EQ(twoDecimals(1234.5), "1234.50");
    // The whole part is 0 here and an integer 0 has no sign, so the minus must not depend on it.
    EXPECT_EQ(twoDecimals(-0.5), "-0.50");
    EXPECT_EQ(twoDecimals(0.1 + 0.2), "0.30");
    EXPECT_EQ(formatPesos(12.5), "$12.50");
    EXPECT_EQ(formatPesos(-3), "$-3.00");
}

}  // namespace
