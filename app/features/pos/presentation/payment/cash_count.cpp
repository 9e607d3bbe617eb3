/*
 * Holds the counted bills and coins and turns them into totals. Each key is looked up in
 * kCashDenominations, whose row names the field of counted_ to change and its upper bound. The
 * free functions then judge a total in cents against the amount due or the change owed.
 */
#include "features/pos/presentation/payment/cash_count.h"

#include "features/sales/domain/cash_rule.h"

#include <charconv>

const CashDenomination* CashCount::find(const std::string& key) {
    for (const CashDenomination& d : kCashDenominations)
        if (key == d.label) return &d;
    return nullptr;
}

std::int64_t CashCount::pesoValue(const std::string& key) {
    const CashDenomination* d = find(key);
    return d ? d->pesos : 0;
}

// d->count is a pointer to a member of CashBreakdown, so counted_.*d->count is the field that
// belongs to this row.
std::int64_t CashCount::count(const std::string& key) const {
    const CashDenomination* d = find(key);
    return d ? counted_.*d->count : 0;
}

bool CashCount::plus(const std::string& key) {
    const CashDenomination* d = find(key);
    if (!d || counted_.*d->count >= d->maxCount) return false;
    ++(counted_.*d->count);
    return true;
}

void CashCount::minus(const std::string& key) {
    if (const CashDenomination* d = find(key); d && counted_.*d->count > 0) --(counted_.*d->count);
}

// Blanks and one leading '+' are removed first, as std::from_chars accepts neither: " +12 "
// becomes 12. Refused text leaves the slot untouched.
CashCount::Typed CashCount::setFromText(const std::string& key, const std::string& text) {
    const CashDenomination* d = find(key);
    if (!d) return Typed::ignored;
    std::int64_t& slot = counted_.*d->count;
    std::string t = text;
    const auto first = t.find_first_not_of(" \t");
    const auto last = t.find_last_not_of(" \t");
    t = first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    const bool whole = !t.empty() && ptr == t.data() + t.size();
    // Digits past what a number holds are a count far above any bound, not "no number".
    if (whole && ec == std::errc::result_out_of_range) return t.front() == '-' ? Typed::ignored : Typed::overBound;
    // Text that is empty or only starts with digits lands here: "12a" stops at the letter and sets
    // 0, not 12.
    if (!whole || ec != std::errc()) {
        slot = 0;
        return Typed::counted;
    }
    if (value < 0) return Typed::ignored;
    if (value > d->maxCount) return Typed::overBound;
    slot = value;
    return Typed::counted;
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

// The larger total goes first, so the figure is never a negative change; 25800 against 14900 and
// the reverse both work from 10900.
std::int64_t receivedDifference(std::int64_t enteredCents, std::int64_t amountCents) {
    return enteredCents >= amountCents ? cashrule::changeCents(enteredCents, amountCents)
                                       : cashrule::changeCents(amountCents, enteredCents);
}

// Giving too much is as wrong as too little: 5000 counted for a change of 4900 is over and cannot
// be confirmed.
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
