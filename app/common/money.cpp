/*
 * Turns real amounts into whole cents and does the rounding, formatting and adding on integers.
 * Every rounding and text helper passes through toCents, so they all agree on which cent an amount
 * belongs to. Floor and ceiling then divide those cents by 100, while the two arithmetic helpers
 * stop at a limit instead of wrapping.
 */
#include "common/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace corvane::money {

std::int64_t toCents(double pesos) {
    if (!std::isfinite(pesos)) return 0;
    const double scaled = pesos * 100.0;
    const double whole = std::trunc(scaled);
    const double frac = std::fabs(scaled - whole);
    // A fraction within a hair of one half is a decimal half that the binary real could not hold
    // (1.005 * 100 is 100.49999999999999): round it away from zero like the decimal text reads.
    const double tolerance = 1e-6;
    // For 1.005, whole is 100 and frac just under 0.5, so the result is 101; -1.005 gives -101.
    if (std::fabs(frac - 0.5) < tolerance) {
        return static_cast<std::int64_t>(whole) + (scaled < 0 ? -1 : 1);
    }
    return static_cast<std::int64_t>(std::llround(scaled));
}

double fromCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

double roundToCents(double pesos) { return fromCents(toCents(pesos)); }

static std::int64_t floorDiv100(std::int64_t cents) {
    std::int64_t q = cents / 100;
    // Integer division drops the remainder towards zero, so a negative amount needs one more step
    // down: -150 gives -1, then -2.
    if (cents % 100 != 0 && cents < 0) --q;
    return q;
}

static std::int64_t ceilDiv100(std::int64_t cents) {
    std::int64_t q = cents / 100;
    // Only positive amounts step up: 150 becomes 2, while -150 is already right at -1.
    if (cents % 100 != 0 && cents > 0) ++q;
    return q;
}

std::int64_t floorPesosInt(double pesos) { return floorDiv100(toCents(pesos)); }
std::int64_t ceilPesosInt(double pesos) { return ceilDiv100(toCents(pesos)); }
double floorPesos(double pesos) { return static_cast<double>(floorPesosInt(pesos)); }
double ceilPesos(double pesos) { return static_cast<double>(ceilPesosInt(pesos)); }

std::string twoDecimals(double pesos) {
    const std::int64_t cents = toCents(pesos);
    const std::int64_t absCents = std::llabs(cents);
    char buf[48];
    // The sign is written separately because -50 / 100 is 0, which would lose the minus of
    // "-0.50".
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(absCents / 100),
                  static_cast<long long>(absCents % 100));
    return buf;
}

std::string formatPesos(double pesos) { return "$" + twoDecimals(pesos); }

namespace {
constexpr std::int64_t kMaxCents = std::numeric_limits<std::int64_t>::max();
}

std::int64_t addCents(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // A sum overflows only when both operands share a sign, so the sign of a alone picks the
    // limit.
    return __builtin_add_overflow(a, b, &r) ? (a < 0 ? -kMaxCents : kMaxCents) : r;
}

std::int64_t mulCents(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_mul_overflow(a, b, &r) ? ((a < 0) != (b < 0) ? -kMaxCents : kMaxCents) : r;
}

}  // namespace corvane::money
