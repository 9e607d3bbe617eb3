#pragma once
// Money helpers. Amounts are reals in pesos, but every rounding goes through whole cents first so that
// floating-point noise never adds or loses a peso: 30 x 16.10 is 483.00000000000006 as a real, and must
// still round up to 483, not 484; 56.99999999999999 must round down to 57, not 56.
//
//   corvane::money::ceilPesos(30 * 16.10)   // 483.0
//   corvane::money::floorPesos(0.1 + 0.2)   // 0.0
//   corvane::money::roundToCents(1.005)     // 1.01 (half away from zero, as the decimal text reads)

#include <cstdint>
#include <string>

namespace corvane::money {

// The amount in whole cents, rounded half away from zero (a value within a hair of half a cent counts
// as exactly half). Non-finite amounts give 0.
std::int64_t toCents(double pesos);
double fromCents(std::int64_t cents);

// The amount rounded to cents, as a real.
double roundToCents(double pesos);

// Whole pesos, after rounding to cents: down (towards minus infinity) and up (towards plus infinity).
double floorPesos(double pesos);
double ceilPesos(double pesos);
// The same as whole numbers.
std::int64_t floorPesosInt(double pesos);
std::int64_t ceilPesosInt(double pesos);

// Two decimals, rounded to cents: 5 -> "5.00", -0.5 -> "-0.50", 1234.5 -> "1234.50".
std::string twoDecimals(double pesos);
// "$" and two decimals: 12.5 -> "$12.50", -3 -> "$-3.00".
std::string formatPesos(double pesos);

// Cents added and multiplied without wrapping: counts of bills have no upper bound, so absurd totals stop
// at the largest value of their sign.
std::int64_t addCents(std::int64_t a, std::int64_t b);
std::int64_t mulCents(std::int64_t a, std::int64_t b);

}  // namespace corvane::money
