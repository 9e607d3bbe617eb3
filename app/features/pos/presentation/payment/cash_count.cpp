#include "features/pos/presentation/payment/cash_count.h"

#include "common/money.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Counts have no upper bound; totals saturate instead of wrapping on absurd counts.
std::int64_t addSat(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_add_overflow(a, b, &r) ? kMax : r;
}
std::int64_t mulSat(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}

}  // namespace

int CashCount::indexOf(const std::string& key) {
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (key == kKeys[i]) return static_cast<int>(i);
    return -1;
}

std::int64_t CashCount::pesoValue(const std::string& key) {
    if (isDollarKey(key) || indexOf(key) < 0) return 0;
    return std::stoll(key);
}

std::int64_t CashCount::count(const std::string& key) const {
    const int i = indexOf(key);
    return i < 0 ? 0 : counts_[static_cast<std::size_t>(i)];
}

void CashCount::plus(const std::string& key) {
    const int i = indexOf(key);
    if (i >= 0) counts_[static_cast<std::size_t>(i)] = addSat(counts_[static_cast<std::size_t>(i)], 1);
}

void CashCount::minus(const std::string& key) {
    const int i = indexOf(key);
    if (i >= 0 && counts_[static_cast<std::size_t>(i)] > 0) --counts_[static_cast<std::size_t>(i)];
}

bool CashCount::setFromText(const std::string& key, const std::string& text) {
    const int i = indexOf(key);
    if (i < 0) return false;
    auto& slot = counts_[static_cast<std::size_t>(i)];
    std::string t = text;
    const auto first = t.find_first_not_of(" \t");
    const auto last = t.find_last_not_of(" \t");
    t = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) {
        slot = 0;
        return true;
    }
    if (value < 0) return false;
    slot = value;
    return true;
}

std::int64_t CashCount::pesoPart() const {
    std::int64_t total = 0;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (isDollarKey(kKeys[i])) continue;
        total = addSat(total, mulSat(pesoValue(kKeys[i]), counts_[i]));
    }
    return total;
}

std::int64_t CashCount::dollarPart(double dollarPrice) const {
    const std::int64_t dollars = count("dollar1");
    if (dollars == 0) return 0;
    const double value = static_cast<double>(dollars) * dollarPrice;
    if (!std::isfinite(value) || value >= 9e15) return kMax;
    return corvane::money::ceilPesosInt(value);
}

std::int64_t CashCount::enteredTotal(double dollarPrice) const { return addSat(pesoPart(), dollarPart(dollarPrice)); }

CashBreakdown CashCount::toBreakdown() const {
    CashBreakdown b;
    b.bill1000 = counts_[0];
    b.bill500 = counts_[1];
    b.bill200 = counts_[2];
    b.bill100 = counts_[3];
    b.bill50 = counts_[4];
    b.bill20 = counts_[5];
    b.coin10 = counts_[6];
    b.coin5 = counts_[7];
    b.coin2 = counts_[8];
    b.coin1 = counts_[9];
    b.dollar1 = counts_[10];
    return b;
}

namespace cashcount {

using corvane::money::toCents;

bool canConfirmReceived(std::int64_t entered, double amountToPay) {
    return toCents(static_cast<double>(entered)) >= toCents(amountToPay);
}

double receivedDifference(std::int64_t entered, double amountToPay) {
    return corvane::money::ceilPesos(std::fabs(static_cast<double>(entered) - amountToPay));
}

ChangeStatus changeStatus(std::int64_t entered, double change) {
    const auto e = toCents(static_cast<double>(entered));
    const auto c = toCents(change);
    if (e == c) return ChangeStatus::ready;
    return e > c ? ChangeStatus::over : ChangeStatus::short_;
}

bool canConfirmChange(std::int64_t entered, double change) { return changeStatus(entered, change) == ChangeStatus::ready; }

double changeDifference(std::int64_t entered, double change) { return std::fabs(static_cast<double>(entered) - change); }

}  // namespace cashcount
