#include "features/cajas/domain/register_ledger.h"

#include "common/date_time.h"
#include "common/money.h"
#include "common/text.h"
#include "features/sales/domain/entities/cash_breakdown.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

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

std::optional<Map> openSessionOf(const std::vector<cloud::DocumentSnapshot>& sessions) {
    for (const auto& doc : sessions) {
        const Value& status = doc.get("status");
        const std::string s = corvane::text::foldCase(status.isString() ? status.asString() : status.toDisplayString());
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
        return time && *time < *opened;
    });
    return transactions;
}

bool isIncome(const std::string& type) {
    const std::string t = corvane::text::foldCase(type);
    return t == "income" || t == "deposit" || t == "sale";
}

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

std::int64_t transactionsTotalCents(const std::vector<Map>& transactions) {
    std::int64_t total = 0;
    for (const auto& t : transactions) {
        const std::int64_t amount = corvane::money::toCents(t.get("amount").numberOr(0));
        total += isIncome(t.get("type").stringOr("")) ? amount : -amount;
    }
    return total;
}

std::int64_t theoreticalCashCents(const Map& session, const std::vector<Map>& scopedTransactions) {
    return corvane::money::toCents(session.get("baseCashMXN").numberOr(0)) + transactionsTotalCents(scopedTransactions);
}

std::optional<double> parseAmount(const QString& entry) {
    static const QRegularExpression plain(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    QString text = entry.trimmed();
    text.replace(',', '.');
    if (!plain.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

Map breakdownForCents(std::int64_t cents) {
    // Whole pesos, halves away from zero.
    std::int64_t remaining = cents >= 0 ? (cents + 50) / 100 : -((-cents + 50) / 100);
    if (remaining < 0) remaining = 0;
    Map out;
    for (const CashDenomination& d : kCashDenominations) {
        if (d.isDollar()) continue;
        out.set(d.key, remaining / d.pesos);
        remaining %= d.pesos;
    }
    return out;
}

std::string money(double amount) { return corvane::money::formatPesos(amount); }

std::string formatDateTime(const std::optional<QDateTime>& time) {
    if (!time) return "—";
    const QDateTime local = time->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%02d/%02d/%d %02d:%02d", d.day(), d.month(), d.year(), t.hour(), t.minute()).toStdString();
}

namespace {
// A value read as text; none for a missing or null value.
std::optional<std::string> textOf(const Value& v) {
    if (v.isNull()) return std::nullopt;
    return v.isString() ? v.asString() : v.toDisplayString();
}
bool blank(const std::string& s) { return QString::fromStdString(s).trimmed().isEmpty(); }
}  // namespace

std::string openedByLabel(const Value& openedBy) {
    if (openedBy.isNull()) return "Desconocido";
    if (openedBy.isMap()) {
        for (const char* key : {"name", "employeeId"}) {
            const auto text = textOf(openedBy.asMap().get(key));
            if (text && !blank(*text)) return *text;
        }
        return "Desconocido";
    }
    const QString text = QString::fromStdString(*textOf(openedBy)).trimmed();
    return text.isEmpty() ? "Desconocido" : text.toStdString();
}

std::string categoryLabel(const std::string& category) {
    const QString c = QString::fromStdString(category);
    if (corvane::text::equalsIgnoringCase(category, "sale")) return "Venta";
    if (c.isEmpty()) return "Movimiento";
    return (c.left(1).toUpper() + c.mid(1)).toStdString();
}

std::string shortId(const std::string& id) {
    const QString s = QString::fromStdString(id);
    return s.size() > 5 ? s.right(5).toStdString() : id;
}

MovementRow movementRow(const Map& t) {
    const std::string type = t.get("type").stringOr("");
    const std::string category = textOf(t.get("category")).value_or("Movimiento");
    const bool inflow = isIncome(type);
    MovementRow row;
    const bool transfer = corvane::text::containsIgnoringCase(type, "transfer") ||
                          corvane::text::containsIgnoringCase(category, "transfer");
    row.kind = transfer ? MovementKind::Transfer : inflow ? MovementKind::Inflow : MovementKind::Outflow;
    std::optional<std::string> ref = textOf(t.get("saleId"));
    if (!ref) ref = textOf(t.get("referenceId"));
    const std::string label = categoryLabel(category);
    row.title = ref && !ref->empty() ? "Venta #" + shortId(*ref) : label;
    row.subtitle = label + " · " + formatDateTime(toDate(t.get("timestamp")));
    row.amount = (inflow ? "+" : "-") + money(t.get("amount").numberOr(0));
    return row;
}

}  // namespace registers
