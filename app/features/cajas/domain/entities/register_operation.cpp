/*
 * Turns a cashier's request into the payload for the register function. `toJson` writes the four
 * common keys first, taking the first from `action`, then visits the request variant so that each
 * kind appends its own keys. The helpers above it shape the nested parts, chiefly the cash count,
 * which the report and the closing send in different forms. Insertion order matters, because the
 * keys are to follow the function's contract.
 */
#include "features/cajas/domain/entities/register_operation.h"

#include "common/money.h"
#include "features/cajas/domain/register_ledger.h"

namespace {

// Joins several lambdas into one visitor by inheriting each call operator. `std::visit` needs a
// match for every alternative, so a request type added to the variant without a lambda in both
// visits fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the compiler deduce the lambda types from the braces, as they cannot be written out by
// name.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

cloud::Map createdBy(const RegisterScope& scope) { return cloud::Map{{"employeeId", scope.employeeId}}; }

cloud::Map location(const DeviceLocation& l) {
    return cloud::Map{{"latitude", l.latitude}, {"longitude", l.longitude}};
}

// The count as the "balance" report gives it: bills by count, and under "coins" the number of coins of
// every value, as counts were always reported there; dollars as one-dollar bills.
cloud::Map reported(const CashBreakdown& c) {
    // "coins" is a number of pieces, not an amount: three 10-peso coins and two 5-peso coins give
    // 5, not 40.
    cloud::Map mxn{{"b1000", c.bill1000},
                   {"b500", c.bill500},
                   {"b200", c.bill200},
                   {"b100", c.bill100},
                   {"b50", c.bill50},
                   {"b20", c.bill20},
                   {"coins", c.coin10 + c.coin5 + c.coin2 + c.coin1}};
    // Only one-dollar bills are counted at the terminal, so the other dollar keys are sent as 0 to
    // keep the full shape.
    cloud::Map usd{{"b1000", 0}, {"b100", 0}, {"b50", 0},        {"b20", 0},  {"b10", 0},
                   {"b5", 0},    {"b2", 0},   {"b1", c.dollar1}, {"coins", 0}};
    return cloud::Map{{"cashBreakdown", cloud::Map{{"MXN", mxn}, {"USD", usd}}}};
}

// Walks the first `kPesoDenominations` entries of the shared table, which must therefore list the
// pesos before the dollars. Each entry holds a key and a pointer to the matching member, so the
// keys here follow the table.
cloud::Map pesoCounts(const CashBreakdown& c) {
    cloud::Map counts;
    for (std::size_t i = 0; i < kPesoDenominations; ++i)
        counts.set(kCashDenominations[i].key, c.*kCashDenominations[i].count);
    return counts;
}

}  // namespace

std::string RegisterOperation::action() const {
    return std::visit(Overloaded{[](const RegisterOpening&) -> std::string { return "open"; },
                                 [](const RegisterCount&) -> std::string { return "balance"; },
                                 [](const RegisterClosing&) -> std::string { return "close"; },
                                 [](const TransferCreation&) -> std::string { return "transfer-create"; },
                                 [](const TransferDecision& d) -> std::string {
                                     // One request type covers two actions; the flag travels only
                                     // in this name, as the payload has no key for it.
                                     return d.approve ? "transfer-post" : "transfer-reject";
                                 }},
                      request);
}

cloud::Map RegisterOperation::toJson() const {
    cloud::Map payload{
        {"action", action()}, {"orgId", scope.orgId}, {"branchId", scope.branchId}, {"registerId", scope.registerId}};
    std::visit(Overloaded{[&](const RegisterOpening& o) {
                              payload.set("createdBy", createdBy(scope));
                              // Rounding to cents removes stray binary fractions from the typed
                              // amount before it is sent.
                              payload.set("baseCashMXN", corvane::money::roundToCents(o.baseCashMXN));
                              payload.set("baseCashUSD", o.baseCashUSD);
                              payload.set("exchangeRateUsed", o.exchangeRate);
                              payload.set("deviceLocation", location(o.location));
                          },
                          [&](const RegisterCount& c) {
                              payload.set("createdBy", createdBy(scope));
                              payload.set("exchangeRateUsed", c.exchangeRate);
                              payload.set("reported", reported(c.counted));
                          },
                          [&](const RegisterClosing& c) {
                              payload.set("createdBy", createdBy(scope));
                              payload.set("exchangeRateUsed", c.exchangeRate);
                              payload.set("deviceLocation", location(c.location));
                              // The same count goes out three ways: the complete breakdown, the
                              // peso counts alone and the dollar bills alone. All come from
                              // `c.counted`, so they cannot disagree with each other or with the
                              // totals below.
                              payload.set("cashBreakdown", c.counted.toJson());
                              payload.set("cashBreakdownMXN", pesoCounts(c.counted));
                              payload.set("cashBreakdownUSD", cloud::Map{{"bill1", c.counted.dollar1}});
                              payload.set("countedCashMXN", static_cast<double>(c.counted.pesoTotal()));
                              // The number of one-dollar bills is also their value, so 7 bills
                              // give 7.0. The cast sends both totals as floating-point numbers
                              // rather than integers.
                              payload.set("countedCashUSD", static_cast<double>(c.counted.dollar1));
                          },
                          [&](const TransferCreation& t) {
                              // The sending register is the one in scope, so this repeats
                              // "registerId" under the name a transfer uses.
                              payload.set("originCajaId", scope.registerId);
                              payload.set("destinationCajaId", t.hubId);
                              // The request holds whole cents to keep the sum exact, and they
                              // become pesos only here: 12550 is sent as 125.5.
                              payload.set("amount", corvane::money::fromCents(t.amountCents));
                              payload.set("notes", "Corte parcial acumulado hacia caja concentradora");
                              // Derived from the amount alone; the cashier's own count plays no
                              // part in it.
                              payload.set("cashBreakdown", registers::breakdownForCents(t.amountCents));
                              payload.set("createdBy", createdBy(scope));
                          },
                          [&](const TransferDecision& d) {
                              // For a decision the scope's register is the hub that received the
                              // cash, while the transfer itself is named by its id.
                              payload.set("transferId", d.transferId);
                              payload.set("createdBy", createdBy(scope));
                          }},
               request);
    return payload;
}
