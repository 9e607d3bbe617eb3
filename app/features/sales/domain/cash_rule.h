#pragma once
// What a cash payment does: what the customer is credited, the change handed back, and what the drawer
// gains. Every figure of a cash payment on the terminal (the count dialogs, the light payment, the checkout,
// the orders view's payment, the close count) comes from here; the register function keeps the drawer's
// books by the same rule (docs/local-cloud.md, "Cash in the drawer"), so that a drawer holding what was
// handled closes at 0.00.
//
// The drawer holds whole pesos (no coin below $1) and one-dollar bills.
// - The customer is credited counted pesos at face value and counted dollars at the dollar price rounded
//   up to whole pesos: the counter's policy, in the customer's favour (2 dollars at 17.30 count 35 pesos).
//   An amount typed on the light payment's pad is credited as typed (dollars at the price, to the cent).
// - The change is what the credit passes the amount by, rounded up to whole pesos (8.50 owed, 9 handed).
// - In the drawer's books (the register's movements, "Saldo teórico", the close) a dollar bill is worth the
//   dollar price to the cent, whatever payment brought it, so that the movements of a shift add up to what
//   a count of the drawer is worth. Typed centavos and parts of a dollar never reach the drawer's count.
// - What the amount charged and the drawer's difference do not cover is the payment's rounding; the
//   register function records it with the payment ("redondeo"), so every centavo has a place: 7 dollars at
//   17.50 for 114 give 9 back, the drawer gains 113.50 and the rounding is -0.50.
//
//   cashrule::creditedCents(CashBreakdown{.bill100 = 1, .dollar1 = 2}, 17.3);   // 13500
//   cashrule::changeCents(12250, 11400);                                         // 900
//   cashrule::drawerCents(CashBreakdown{.dollar1 = 7}, 17.5) - 900 - 11400;     // -50, the rounding

#include "features/sales/domain/entities/cash_breakdown.h"

#include <cstdint>

namespace cashrule {

// A one-dollar bill in the drawer's books: the dollar price to the cent.
std::int64_t dollarBillCents(double dollarPrice);
// Dollars (a count, or an amount typed in dollars) at the dollar price, to the cent. Absurd amounts saturate.
std::int64_t dollarsCents(double dollars, double dollarPrice);

// What the customer is credited for counted cash: pesos at face value, dollars rounded up to whole pesos.
std::int64_t creditedCents(const CashBreakdown& counted, double dollarPrice);
// The dollar part of that credit alone.
std::int64_t creditedDollarCents(std::int64_t dollars, double dollarPrice);

// What counted cash is worth in the drawer: pesos at face value, each dollar bill at dollarBillCents.
std::int64_t drawerCents(const CashBreakdown& counted, double dollarPrice);

// The change for a credit against the amount charged: the excess rounded up to whole pesos; 0 when the
// credit does not pass the amount.
std::int64_t changeCents(std::int64_t creditedCents, std::int64_t amountCents);

// An amount typed on the light payment's pad: credited as typed (dollars at the price, to the cent); what
// reaches the drawer is its whole pesos, or its whole dollar bills.
std::int64_t typedCreditCents(double typed, bool inDollars, double dollarPrice);
std::int64_t typedDrawerCents(double typed, bool inDollars, double dollarPrice);

// Counted cash against the amount charged (the checkout's and the orders view's): what the customer is
// credited and the change due, whole pesos, in pesos as the payment records them (cashReceived, and the
// change handed or owed).
struct CountedCash {
    double received = 0;  // the credit of the count
    double change = 0;    // the change due
};
CountedCash countedCash(const CashBreakdown& paid, double charged, double dollarPrice);

// The rounding of a cash payment: what the drawer gained (in less out) beyond the amount charged.
inline std::int64_t roundingCents(std::int64_t drawerInCents, std::int64_t drawerOutCents, std::int64_t amountCents) {
    return drawerInCents - drawerOutCents - amountCents;
}

}  // namespace cashrule
