#pragma once
// The drawer's books of a cash payment, by the counter's cash rule (the terminal's is
// app/features/sales/domain/cash_rule.h; docs/local-cloud.md, "Cash in the drawer"):
// - the drawer holds whole pesos and one-dollar bills; in its books a dollar bill is worth the organisation's
//   dollar price to the cent, whatever payment brought it, so a shift's movements add up to what a count of
//   the drawer is worth;
// - a payment with counts brings the counted cash in and takes the counted change out; one without brings
//   the whole pesos of the amount received (or the whole dollar bills of an amount typed in dollars,
//   "cashReceivedUSD") and takes the change declared out;
// - the customer is credited counted dollars rounded up to whole pesos, and the change may not pass that
//   credit's excess over the amount rounded up to whole pesos;
// - what the amount and the drawer's difference do not cover is the payment's rounding: a movement of its
//   own ("redondeo") beside the payment's, so the movements follow the drawer to the centavo.
//
//   CashTaken cash = takeCash(facts, dollarPriceOf(tx, orgId));
//   requireRuleChange(cash, amount, "changeGiven");               // 400 when more change went out
//   writeRounding(tx, ..., cash.rounding(amount), ...);            // nothing when it is 0

#include "localcloud/functions/fn_common.h"

#include <cstdint>
#include <optional>
#include <string>

namespace localcloud::fn {

// What a breakdown of the eleven counts is worth in the drawer, and what the customer is credited for it.
std::int64_t drawerCentsOf(const cloud::Map& breakdown, double dollarPrice);
std::int64_t creditedCentsOf(const cloud::Map& breakdown, double dollarPrice);
// The change the rule gives for a credit against an amount: the excess rounded up to whole pesos, or 0.
std::int64_t ruleChangeCents(std::int64_t creditCents, std::int64_t amountCents);
// Whole pesos of an amount: up, and to the nearest (halves away from zero).
std::int64_t ceilToPesoCents(std::int64_t cents);
std::int64_t nearestPesoCents(std::int64_t cents);

// What a cash payment says about the cash that changed hands.
struct CashFacts {
    std::optional<cloud::Map> receivedCounts;  // the counted cash received (11 counts)
    std::int64_t receivedCents = 0;            // the cash received as the terminal credited it
    std::optional<double> receivedDollars;     // an amount typed in dollars: how many
    std::optional<cloud::Map> changeCounts;    // the counted change handed back
    std::int64_t changeCents = 0;              // the change handed back
    std::int64_t changeOwedCents = 0;          // change still owed, to be handed from the drawer later
};

// The cash in and out, at its worth in the drawer and as the customer's credit.
struct CashTaken {
    std::int64_t drawerIn = 0;
    std::int64_t creditIn = 0;
    std::int64_t drawerOut = 0;
    std::int64_t creditOut = 0;
    std::int64_t rounding(std::int64_t amountCents) const { return drawerIn - drawerOut - amountCents; }
};
CashTaken takeCash(const CashFacts& facts, double dollarPrice);

// 400 "Monto inválido: <changeKey>." when more change went out than the rule gives for the credit.
void requireRuleChange(const CashTaken& cash, std::int64_t amountCents, const std::string& changeKey);

// The movement of a rounding, when it is not 0: an inflow ("income") when the drawer gained more than the
// amount, an outflow ("rounding") when less, category "redondeo", with the reference given (the order as
// "orderRef", or the transfer as "transferId") and the payment's id when there is one.
void writeRounding(Tx& tx, const std::string& orgId, const std::string& branchId, const std::string& registerId,
                   const std::string& sessionId, std::int64_t roundingCents, const std::string& refKey,
                   const std::string& refValue, const std::string& paymentId, const Actor& actor, cloud::Timestamp now);

}  // namespace localcloud::fn
