/*
 * Works out, in whole cents, what a cash payment does to the drawer and to the customer's credit,
 * and records the difference as a movement of its own. takeCash turns the facts of a payment into
 * two pairs of in and out amounts, which differ because dollars and centavos are valued
 * differently in each. The credit pair feeds requireRuleChange, and the drawer pair gives the
 * rounding that callers pass to writeRounding.
 */
#include "localcloud/functions/cash_drawer.h"

#include <cmath>

namespace localcloud::fn {

using cloud::Map;

namespace {

// Division truncates toward zero, so a negative remainder takes one peso more: -150 becomes (-1 -
// 1) * 100 = -200, while 150 becomes 100.
std::int64_t floorToPesoCents(std::int64_t cents) { return (cents / 100 - (cents % 100 < 0 ? 1 : 0)) * 100; }

// Counts are at most 99 999 each (requireCount), so these sums cannot wrap.
std::int64_t dollarsOf(const Map& breakdown) { return breakdown.get("dollar1").intOr(0); }

}  // namespace

// The mirror of the floor: 150 becomes 200, and -150 becomes -100 because truncation has already
// moved it up. Whole pesos stay as they are.
std::int64_t ceilToPesoCents(std::int64_t cents) { return (cents / 100 + (cents % 100 > 0 ? 1 : 0)) * 100; }

// The sign is taken off before adding the half, so both sides round alike: 150 gives 200 and -150
// gives -200.
std::int64_t nearestPesoCents(std::int64_t cents) {
    return cents >= 0 ? (cents + 50) / 100 * 100 : -((-cents + 50) / 100 * 100);
}

// The price is turned into cents before multiplying, so each bill has the same book value: three
// bills at 17.25 add 3 * 1725 = 5175.
std::int64_t drawerCentsOf(const Map& breakdown, double dollarPrice) {
    return pesoCentsOf(breakdown) + dollarsOf(breakdown) * centsOf(dollarPrice);
}

// Only the dollar part is rounded up, after multiplying by the count: three bills at 17.25 are
// 5175 and credit 5200, 25 more than the drawer books.
std::int64_t creditedCentsOf(const Map& breakdown, double dollarPrice) {
    return pesoCentsOf(breakdown) + ceilToPesoCents(centsOf(static_cast<double>(dollarsOf(breakdown)) * dollarPrice));
}

// A credit of 5200 against 4950 leaves 250 and allows 300 of change; a credit equal to or below
// the amount allows none.
std::int64_t ruleChangeCents(std::int64_t creditCents, std::int64_t amountCents) {
    return creditCents > amountCents ? ceilToPesoCents(creditCents - amountCents) : 0;
}

// Counts take precedence over an amount typed in dollars, and that over the plain peso amount.
CashTaken takeCash(const CashFacts& f, double dollarPrice) {
    CashTaken t;
    if (f.receivedCounts) {
        t.drawerIn = drawerCentsOf(*f.receivedCounts, dollarPrice);
        t.creditIn = creditedCentsOf(*f.receivedCounts, dollarPrice);
    } else if (f.receivedDollars) {
        // Whole bills reach the drawer; a part of a dollar has no place in its count.
        const double bills = std::floor(*f.receivedDollars + 1e-9);
        // The small addition before the floor keeps a value such as 2.9999999999 at three bills.
        // With 2.5 dollars at 18.00, the drawer gains 3600 while the credit is 4500.
        t.drawerIn = static_cast<std::int64_t>(bills) * centsOf(dollarPrice);
        t.creditIn = centsOf(*f.receivedDollars * dollarPrice);
    } else {
        // Whole pesos reach the drawer: there is no coin below one peso in it.
        t.drawerIn = floorToPesoCents(f.receivedCents);
        t.creditIn = f.receivedCents;
    }
    if (f.changeCounts) {
        t.drawerOut = drawerCentsOf(*f.changeCounts, dollarPrice);
        t.creditOut = creditedCentsOf(*f.changeCounts, dollarPrice);
    } else {
        t.drawerOut = f.changeCents;
        t.creditOut = f.changeCents;
    }
    // Change still owed counts as already out in both pairs, so neither the rule check nor the
    // rounding mistakes it for money gained.
    t.drawerOut += f.changeOwedCents;
    t.creditOut += f.changeOwedCents;
    return t;
}

// Giving less change than the rule allows passes; the limit is on the upper side alone.
void requireRuleChange(const CashTaken& cash, std::int64_t amountCents, const std::string& changeKey) {
    if (cash.creditOut > ruleChangeCents(cash.creditIn, amountCents)) fail(400, "Monto inválido: " + changeKey + ".");
}

void writeRounding(Tx& tx, const std::string& orgId, const std::string& branchId, const std::string& registerId,
                   const std::string& sessionId, std::int64_t roundingCents, const std::string& refKey,
                   const std::string& refValue, const std::string& paymentId, const Actor& actor,
                   cloud::Timestamp now) {
    if (roundingCents == 0) return;
    // The row's amount is kept positive and the direction goes into its type. Receiving 5000 for
    // 4950 with no change gives +50, an income; handing back 100 gives -50, stored as a rounding
    // of 50.
    CashRow row{registerId,
                sessionId,
                roundingCents > 0 ? "income" : "rounding",
                "redondeo",
                roundingCents > 0 ? roundingCents : -roundingCents,
                refKey,
                refValue,
                paymentId};
    writeCashRow(tx, orgId, branchId, row, actor, now);
}

}  // namespace localcloud::fn
