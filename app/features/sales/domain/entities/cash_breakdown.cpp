#include "features/sales/domain/entities/cash_breakdown.h"

#include "common/entity_json.h"
#include "common/money.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Stored counts have no upper bound (the count screens bound what is typed); totals saturate instead of
// wrapping on absurd counts.
std::int64_t addSat(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_add_overflow(a, b, &r) ? kMax : r;
}
std::int64_t mulSat(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}

}  // namespace

CashBreakdown CashBreakdown::fromJson(const cloud::Map& json) {
    CashBreakdown c;
    for (const CashDenomination& d : kCashDenominations) c.*d.count = entityjson::integer(json, d.key, 0);
    return c;
}

cloud::Map CashBreakdown::toJson() const {
    cloud::Map m;
    for (const CashDenomination& d : kCashDenominations) m.set(d.key, static_cast<long long>(this->*d.count));
    return m;
}

std::int64_t CashBreakdown::pesoTotal() const {
    std::int64_t total = 0;
    for (const CashDenomination& d : kCashDenominations)
        if (!d.isDollar()) total = addSat(total, mulSat(d.pesos, this->*d.count));
    return total;
}

bool CashBreakdown::covers(const CashBreakdown& other) const {
    for (const CashDenomination& d : kCashDenominations)
        if (this->*d.count < other.*d.count) return false;
    return true;
}

CashBreakdown CashBreakdown::minus(const CashBreakdown& other) const {
    CashBreakdown left = *this;
    for (const CashDenomination& d : kCashDenominations) left.*d.count -= other.*d.count;
    return left;
}

std::int64_t CashBreakdown::dollarsInCents(double dollars, double dollarPrice) {
    if (dollars == 0) return 0;
    const double pesos = dollars * dollarPrice;
    if (!std::isfinite(pesos) || std::fabs(pesos) >= 9e15) return pesos < 0 ? -kMax : kMax;
    return corvane::money::toCents(pesos);
}

std::int64_t CashBreakdown::totalCents(double dollarPrice) const {
    return addSat(mulSat(pesoTotal(), 100), dollarsInCents(static_cast<double>(dollar1), dollarPrice));
}

double CashBreakdown::getTotalGeneralInPesos(double dollarPrice) const {
    return corvane::money::fromCents(totalCents(dollarPrice));
}

std::string countBoundText(const CashDenomination& d) {
    const std::string what =
        d.isDollar() ? "billetes de 1 dólar" : std::string(d.isCoin() ? "monedas de $" : "billetes de $") + d.label;
    return "Máximo " + std::to_string(d.maxCount) + " " + what + ".";
}
