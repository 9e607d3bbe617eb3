/*
 * Works out cash payments in integer cents: what the customer is credited, the change due and what
 * the drawer gains. Credit and change round up to whole pesos, while the drawer values each dollar
 * bill to the cent, so the two sides can differ for the same count. Amounts too large to represent
 * saturate instead of wrapping.
 */
#include "features/sales/domain/cash_rule.h"

#include "common/money.h"

#include <cmath>
#include <limits>

namespace cashrule {

using corvane::money::addCents;
using corvane::money::mulCents;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Cents to whole pesos, up (towards plus infinity) or down.
std::int64_t ceilToPeso(std::int64_t cents) {
    // Division truncates towards zero, so only a positive remainder needs the extra peso: 3460
    // gives 35 and 3500 cents, while -350 gives -3, already the higher peso.
    const std::int64_t q = cents / 100 + (cents % 100 > 0 ? 1 : 0);
    return mulCents(q, 100);
}
std::int64_t floorToPeso(std::int64_t cents) {
    // The mirror case: -350 truncates to -3 and needs one less, giving -400.
    const std::int64_t q = cents / 100 - (cents % 100 < 0 ? 1 : 0);
    return mulCents(q, 100);
}

}  // namespace

std::int64_t dollarBillCents(double dollarPrice) { return corvane::money::toCents(dollarPrice); }

std::int64_t dollarsCents(double dollars, double dollarPrice) {
    if (dollars == 0) return 0;
    const double pesos = dollars * dollarPrice;
    // Below 9e15 pesos the amount in cents still fits in 64 bits; NaN and infinity are caught here
    // too.
    if (!std::isfinite(pesos) || std::fabs(pesos) >= 9e15) return pesos < 0 ? -kMax : kMax;
    return corvane::money::toCents(pesos);
}

std::int64_t creditedDollarCents(std::int64_t dollars, double dollarPrice) {
    const std::int64_t exact = dollarsCents(static_cast<double>(dollars), dollarPrice);
    // A saturated amount is passed on unrounded, so it stays recognisable as the limit.
    return exact == kMax || exact == -kMax ? exact : ceilToPeso(exact);
}

std::int64_t creditedCents(const CashBreakdown& counted, double dollarPrice) {
    return addCents(mulCents(counted.pesoTotal(), 100), creditedDollarCents(counted.dollar1, dollarPrice));
}

std::int64_t drawerCents(const CashBreakdown& counted, double dollarPrice) {
    return addCents(mulCents(counted.pesoTotal(), 100), mulCents(counted.dollar1, dollarBillCents(dollarPrice)));
}

std::int64_t changeCents(std::int64_t creditedCents, std::int64_t amountCents) {
    const std::int64_t excess = creditedCents - amountCents;
    return excess > 0 ? ceilToPeso(excess) : 0;
}

std::int64_t typedCreditCents(double typed, bool inDollars, double dollarPrice) {
    if (!std::isfinite(typed) || !(typed > 0)) return 0;
    return dollarsCents(typed, inDollars ? dollarPrice : 1.0);  // pesos are "dollars" at one peso each
}

std::int64_t typedDrawerCents(double typed, bool inDollars, double dollarPrice) {
    if (!std::isfinite(typed) || !(typed > 0)) return 0;
    if (!inDollars) return floorToPeso(dollarsCents(typed, 1.0));
    // Whole bills only: a part of a dollar has no place in the drawer's count.
    const double bills = std::floor(typed + 1e-9);
    // Tested before the cast, since converting a double beyond the integer's range is undefined.
    if (bills >= 9e15) return kMax;
    return mulCents(static_cast<std::int64_t>(bills), dollarBillCents(dollarPrice));
}

CountedCash countedCash(const CashBreakdown& paid, double charged, double dollarPrice) {
    CountedCash c;
    const std::int64_t credit = creditedCents(paid, dollarPrice);
    c.received = corvane::money::fromCents(credit);
    c.change = corvane::money::fromCents(changeCents(credit, corvane::money::toCents(charged)));
    return c;
}

}  // namespace cashrule
