/*
 * Reads, writes, totals and compares cash counts by walking kCashDenominations, whose member
 * pointers tie each row to its field. A denomination added to the struct takes part in these
 * operations only once it has a row in that table.
 */
#include "features/sales/domain/entities/cash_breakdown.h"

#include "common/entity_json.h"
#include "common/money.h"
#include "features/sales/domain/cash_rule.h"

using corvane::money::addCents;
using corvane::money::mulCents;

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
        if (!d.isDollar()) total = addCents(total, mulCents(d.pesos, this->*d.count));
    return total;
}

bool CashBreakdown::covers(const CashBreakdown& other) const {
    for (const CashDenomination& d : kCashDenominations)
        if (this->*d.count < other.*d.count) return false;
    return true;
}

// Rows may go negative when the other count is larger, so callers that need a real drawer content
// check covers() first.
CashBreakdown CashBreakdown::minus(const CashBreakdown& other) const {
    CashBreakdown left = *this;
    for (const CashDenomination& d : kCashDenominations) left.*d.count -= other.*d.count;
    return left;
}

double CashBreakdown::getTotalGeneralInPesos(double dollarPrice) const {
    // pesoTotal() is in whole pesos and is brought to cents before the dollars are added: 100
    // pesos and 3 dollars at 17.5 make 10000 + 5250, or 152.5.
    return corvane::money::fromCents(
        addCents(mulCents(pesoTotal(), 100), cashrule::dollarsCents(static_cast<double>(dollar1), dollarPrice)));
}

std::string countBoundText(const CashDenomination& d) {
    const std::string what =
        d.isDollar() ? "billetes de 1 dólar" : std::string(d.isCoin() ? "monedas de $" : "billetes de $") + d.label;
    return "Máximo " + std::to_string(d.maxCount) + " " + what + ".";
}
