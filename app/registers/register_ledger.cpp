/*
 * Turns session and movement documents into plain maps and sums. toDate() gives both sorting and
 * session scoping the same reading of a time, and a movement whose time it cannot read is kept
 * throughout and still counts in the cash total.
 */
#include "registers/register_ledger.h"

#include "common/date_time.h"

#include <algorithm>

namespace registers {

using cloud::Map;
using cloud::Value;

std::optional<QDateTime> toDate(const Value& value) {
    if (value.isTimestamp()) return value.asTimestamp().toDateTime();
    if (value.isString()) {
        if (auto parsed = corvane::parseIsoDateTime(value.asString())) return parsed->toQDateTime();
        return std::nullopt;
    }
    if (value.isInt()) return QDateTime::fromMSecsSinceEpoch(value.asInt(), Qt::LocalTime);
    return std::nullopt;
}

// A status that is not text is compared through its display form, so a missing or odd one simply
// fails to match.
std::optional<Map> openSessionOf(const std::vector<cloud::DocumentSnapshot>& sessions) {
    for (const auto& doc : sessions) {
        const Value& status = doc.get("status");
        const QString s = QString::fromStdString(status.isString() ? status.asString() : status.toDisplayString()).toLower();
        if (s == "open" || s == "opened") return doc.data();
    }
    return std::nullopt;
}

std::vector<Map> transactionsNewestFirst(const std::vector<cloud::DocumentSnapshot>& transactions) {
    struct Row {
        std::optional<QDateTime> time;
        Map data;
    };
    std::vector<Row> rows;
    rows.reserve(transactions.size());
    for (const auto& doc : transactions) rows.push_back({toDate(doc.get("timestamp")), doc.data()});
    // Two rows without a time compare as equal, which keeps the ordering valid for the sort and
    // leaves them in delivery order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (!a.time) return false;
        if (!b.time) return true;
        return *a.time > *b.time;
    });
    std::vector<Map> out;
    out.reserve(rows.size());
    for (auto& r : rows) out.push_back(std::move(r.data));
    return out;
}

std::vector<Map> scopeToSession(std::vector<Map> transactions, const Value& openedAt) {
    const auto opened = toDate(openedAt);
    if (!opened) return transactions;
    std::erase_if(transactions, [&](const Map& t) {
        const auto time = toDate(t.get("timestamp"));
        // Only strictly earlier movements go: for a session opened at 09:00, one from 08:59 is
        // dropped and one from 09:00 stays.
        return time && *time < *opened;
    });
    return transactions;
}

bool isIncome(const std::string& type) {
    const QString t = QString::fromStdString(type).toLower();
    return t == "income" || t == "deposit" || t == "sale";
}

// A missing type counts as cash out, and an amount that is not a number as 0. A sale of 100 and a
// withdrawal of 30 give 70; with a base of 500, theoreticalCash() gives 570.
double transactionsTotal(const std::vector<Map>& transactions) {
    double total = 0;
    for (const auto& t : transactions) {
        const double amount = t.get("amount").numberOr(0);
        total += isIncome(t.get("type").stringOr("")) ? amount : -amount;
    }
    return total;
}

double theoreticalCash(const Map& session, const std::vector<Map>& scopedTransactions) {
    return session.get("baseCashMXN").numberOr(0) + transactionsTotal(scopedTransactions);
}

}  // namespace registers
