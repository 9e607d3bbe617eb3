#include "features/pos/presentation/payment/cash_count.h"

#include "features/sales/domain/cash_rule.h"

#include <charconv>
#include <limits>

const CashDenomination* CashCount::find(const std::string& key) {
    for (const CashDenomination& d : kCashDenominations)
        if (key == d.label) return &d;
    return nullptr;
}

std::int64_t CashCount::pesoValue(const std::string& key) {
    const CashDenomination* d = find(key);
    return d ? d->pesos : 0;
}

std::int64_t CashCount::count(const std::string& key) const {
    const CashDenomination* d = find(key);
    return d ? counted_.*d->count : 0;
}

void CashCount::plus(const std::string& key) {
    if (const CashDenomination* d = find(key); d && counted_.*d->count < std::numeric_limits<std::int64_t>::max())
        ++(counted_.*d->count);
}

void CashCount::minus(const std::string& key) {
    if (const CashDenomination* d = find(key); d && counted_.*d->count > 0) --(counted_.*d->count);
}

bool CashCount::setFromText(const std::string& key, const std::string& text) {
    const CashDenomination* d = find(key);
    if (!d) return false;
    std::int64_t& slot = counted_.*d->count;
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

std::int64_t CashCount::pesoPart() const { return counted_.pesoTotal(); }

std::int64_t CashCount::dollarCents(double dollarPrice) const {
    return cashrule::creditedDollarCents(counted_.dollar1, dollarPrice);
}

std::int64_t CashCount::enteredCents(double dollarPrice) const {
    return cashrule::creditedCents(counted_, dollarPrice);
}

namespace cashcount {

bool canConfirmReceived(std::int64_t enteredCents, std::int64_t amountCents) { return enteredCents >= amountCents; }

std::int64_t receivedDifference(std::int64_t enteredCents, std::int64_t amountCents) {
    return enteredCents >= amountCents ? cashrule::changeCents(enteredCents, amountCents)
                                       : cashrule::changeCents(amountCents, enteredCents);
}

ChangeStatus changeStatus(std::int64_t enteredCents, std::int64_t changeCents) {
    if (enteredCents > changeCents) return ChangeStatus::over;
    return enteredCents == changeCents ? ChangeStatus::ready : ChangeStatus::short_;
}

bool canConfirmChange(std::int64_t enteredCents, std::int64_t changeCents) {
    return changeStatus(enteredCents, changeCents) == ChangeStatus::ready;
}

std::int64_t changeDifference(std::int64_t enteredCents, std::int64_t changeCents) {
    return enteredCents >= changeCents ? enteredCents - changeCents : changeCents - enteredCents;
}

}  // namespace cashcount
