#pragma once
// Counts of bills and coins: cash received, change handed out, register contents. Counts are whole
// numbers on the wire; a real there (2.0) is refused by the reader.

#include "cloud/value.h"

#include <cstdint>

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

    // The peso counts at face value plus the dollars at `dollarPrice`, unrounded (3 dollars at 17.5 add
    // 52.5).
    double getTotalGeneralInPesos(double dollarPrice) const;
    // The peso counts at face value only.
    std::int64_t pesoTotal() const;

    bool operator==(const CashBreakdown&) const = default;
};
