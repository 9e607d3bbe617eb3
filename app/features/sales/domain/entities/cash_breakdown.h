#pragma once
// Counts of bills and coins: cash received, change handed out, register contents. Counts are whole
// numbers on the wire; a real there (2.0) is refused by the reader.
//
// This is the one home of the denomination table. What counted cash is worth to the customer and to the
// drawer is the cash rule's (features/sales/domain/cash_rule.h).
//
//   CashBreakdown cash{.bill100 = 1, .dollar1 = 3};
//   cash.getTotalGeneralInPesos(17.5);                  // 152.5
//   for (const CashDenomination& d : kCashDenominations) cash.*d.count;   // table order

#include "cloud/value.h"

#include <array>
#include <cstdint>
#include <string>

struct CashBreakdown {
    std::int64_t bill1000 = 0;
    std::int64_t bill500 = 0;
    std::int64_t bill200 = 0;
    std::int64_t bill100 = 0;
    std::int64_t bill50 = 0;
    std::int64_t bill20 = 0;
    std::int64_t coin10 = 0;
    std::int64_t coin5 = 0;
    std::int64_t coin2 = 0;
    std::int64_t coin1 = 0;
    std::int64_t dollar1 = 0;  // one-dollar bills (US dollars)

    // Missing or null counts read 0; a count that is not an integer makes the read fail.
    static CashBreakdown fromJson(const cloud::Map& json);
    cloud::Map toJson() const;

    // The peso counts at face value plus the dollars at the dollar price, not rounded to whole pesos
    // (3 dollars at 17.5 add 52.5).
    double getTotalGeneralInPesos(double dollarPrice) const;
    // The peso counts at face value only. Absurd counts saturate instead of wrapping.
    std::int64_t pesoTotal() const;

    // Whether each row holds at least as many as `other`'s (the drawer can hand `other` out as counted).
    bool covers(const CashBreakdown& other) const;
    // The counts less `other`'s, row by row.
    CashBreakdown minus(const CashBreakdown& other) const;

    bool operator==(const CashBreakdown&) const = default;
};

// One row of the table: the key of toJson, the label the count screens show and type under, the face
// value in pesos (0 for the dollar, which is valued at the dollar price), the count it holds and the most
// of it one count takes (maxCount).
struct CashDenomination {
    const char* key;
    const char* label;
    std::int64_t pesos;
    std::int64_t CashBreakdown::*count;
    std::int64_t maxCount;
    bool isDollar() const { return pesos == 0; }
    bool isCoin() const { return pesos > 0 && pesos <= 10; }
};

// Bills and coins from the largest peso bill down to the peso coin, then the dollar bill.
//
// The bounds are what one count can plausibly hold, a customer's payment or a whole drawer: no row worth
// more than a million pesos, none more than 9999 pieces. A larger count is a slip of the finger (an extra
// digit) or a barcode typed into the wrong field, never cash at a counter, so every count screen refuses it
// and says so (countBoundText).
inline constexpr std::array<CashDenomination, 11> kCashDenominations{{
    {"bill1000", "1000", 1000, &CashBreakdown::bill1000, 1000},
    {"bill500", "500", 500, &CashBreakdown::bill500, 2000},
    {"bill200", "200", 200, &CashBreakdown::bill200, 5000},
    {"bill100", "100", 100, &CashBreakdown::bill100, 9999},
    {"bill50", "50", 50, &CashBreakdown::bill50, 9999},
    {"bill20", "20", 20, &CashBreakdown::bill20, 9999},
    {"coin10", "10", 10, &CashBreakdown::coin10, 9999},
    {"coin5", "5", 5, &CashBreakdown::coin5, 9999},
    {"coin2", "2", 2, &CashBreakdown::coin2, 9999},
    {"coin1", "1", 1, &CashBreakdown::coin1, 9999},
    {"dollar1", "dollar1", 0, &CashBreakdown::dollar1, 9999},
}};
inline constexpr std::size_t kPesoDenominations = 10;  // the first ten rows

// What a count screen tells when a count would pass its row's bound: "Máximo 1000 billetes de $1000.",
// "Máximo 9999 monedas de $2.", "Máximo 9999 billetes de 1 dólar.".
std::string countBoundText(const CashDenomination& d);
