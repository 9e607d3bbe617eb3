/*
 * Turns register documents into entities, computes a session's cash from them and words the
 * panel's rows and labels. Movements are meant to be sorted and scoped to the open session before
 * they are summed, because the sums count whatever list they are given. isIncome settles the
 * direction for both the totals and the rows, so a row's sign agrees with its effect on the cash.
 * No call leaves state behind for the next one.
 */
#include "features/cajas/domain/register_ledger.h"

#include "cloud/firestore.h"
#include "common/money.h"
#include "common/text.h"
#include "features/sales/domain/entities/cash_breakdown.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace registers {

namespace {
// The entity of each document, the document's id in "id" where the document's id is the key.
template <typename Entity>
std::vector<Entity> readAll(const std::vector<cloud::DocumentSnapshot>& docs, bool documentId) {
    std::vector<Entity> out;
    out.reserve(docs.size());
    for (const auto& doc : docs) {
        Entity e = Entity::fromJson(doc.data());
        // Set after fromJson, so that the document's id replaces whatever the stored fields put
        // there.
        if (documentId) e.id = doc.id();
        out.push_back(std::move(e));
    }
    return out;
}

bool blank(const std::string& s) { return QString::fromStdString(s).trimmed().isEmpty(); }
}  // namespace

std::vector<RegisterSession> sessionsOf(const std::vector<cloud::DocumentSnapshot>& docs) {
    return readAll<RegisterSession>(docs, false);
}
std::vector<RegisterMovement> movementsOf(const std::vector<cloud::DocumentSnapshot>& docs) {
    return readAll<RegisterMovement>(docs, true);
}
std::vector<RegisterTransfer> transfersOf(const std::vector<cloud::DocumentSnapshot>& docs) {
    return readAll<RegisterTransfer>(docs, true);
}

std::optional<RegisterSession> openSessionOf(const std::vector<RegisterSession>& sessions) {
    for (const auto& s : sessions)
        if (s.isOpen()) return s;
    return std::nullopt;
}

std::vector<RegisterMovement> transactionsNewestFirst(std::vector<RegisterMovement> movements) {
    std::stable_sort(movements.begin(), movements.end(), [](const RegisterMovement& a, const RegisterMovement& b) {
        // Two movements without a time are equal under this test, since it answers false both
        // ways; the sort needs such a consistent order. Being stable, it leaves equal times as
        // they came.
        if (!a.timestamp) return false;
        if (!b.timestamp) return true;
        return a.timestamp->toMillis() > b.timestamp->toMillis();
    });
    return movements;
}

std::vector<RegisterMovement> scopeToSession(std::vector<RegisterMovement> movements,
                                             const std::optional<corvane::DateTime>& openedAt) {
    if (!openedAt) return movements;
    const std::int64_t opened = openedAt->toMillis();
    // A movement stamped in the very millisecond of the opening stays, and the order of the
    // remaining ones is unchanged.
    std::erase_if(movements,
                  [&](const RegisterMovement& m) { return m.timestamp && m.timestamp->toMillis() < opened; });
    return movements;
}

bool isIncome(const std::string& type) {
    const std::string t = corvane::text::foldCase(type);
    return t == "income" || t == "deposit" || t == "sale";
}

double transactionsTotal(const std::vector<RegisterMovement>& movements) {
    double total = 0;
    for (const auto& m : movements) total += isIncome(m.type) ? m.amount : -m.amount;
    return total;
}

double theoreticalCash(const RegisterSession& session, const std::vector<RegisterMovement>& scoped) {
    return session.baseCashMXN + transactionsTotal(scoped);
}

std::int64_t transactionsTotalCents(const std::vector<RegisterMovement>& movements) {
    std::int64_t total = 0;
    for (const auto& m : movements) {
        const std::int64_t amount = corvane::money::toCents(m.amount);
        total += isIncome(m.type) ? amount : -amount;
    }
    return total;
}

std::int64_t theoreticalCashCents(const RegisterSession& session, const std::vector<RegisterMovement>& scoped) {
    // With 100 pesos at opening, a sale of 50.25 and an outgoing 20, this is 10000 + 5025 - 2000 =
    // 13025 cents.
    return corvane::money::toCents(session.baseCashMXN) + transactionsTotalCents(scoped);
}

std::optional<double> parseAmount(const QString& entry) {
    static const QRegularExpression plain(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    QString text = entry.trimmed();
    // Every comma is replaced, so "12,30" reads as 12.30, while "1,234.50" becomes "1.234.50" and
    // the pattern refuses it: thousands separators are not accepted.
    text.replace(',', '.');
    if (!plain.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A very long run of digits fits the pattern but not a double, and is refused here.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Adding 50 before the whole division rounds the half up: 149 cents give 1 peso, 150 give 2. The
// negative branch mirrors this on the positive value.
cloud::Map breakdownForCents(std::int64_t cents) {
    // Whole pesos, halves away from zero.
    std::int64_t remaining = cents >= 0 ? (cents + 50) / 100 : -((-cents + 50) / 100);
    // A negative amount yields zero counts instead of negative ones.
    if (remaining < 0) remaining = 0;
    cloud::Map out;
    for (const CashDenomination& d : kCashDenominations) {
        if (d.isDollar()) continue;
        // Zero counts are written too, so each peso key is present in the result.
        out.set(d.key, remaining / d.pesos);
        // What is left goes on to the next denomination: 1235 pesos give one 1000 and pass on 235.
        // This needs the table to list larger values before smaller ones.
        remaining %= d.pesos;
    }
    return out;
}

std::string money(double amount) { return corvane::money::formatPesos(amount); }

std::string formatDateTime(const std::optional<QDateTime>& time) {
    if (!time) return "—";
    const QDateTime local = time->toLocalTime();
    // Date and time both come from the local value, so the day changes together with the hour
    // around midnight.
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%02d/%02d/%d %02d:%02d", d.day(), d.month(), d.year(), t.hour(), t.minute())
        .toStdString();
}

std::string formatTime(const std::optional<corvane::DateTime>& time) {
    return formatDateTime(time ? std::optional<QDateTime>(time->toQDateTime()) : std::nullopt);
}

std::string openedByLabel(const RegisterSession& session) {
    // A blank name counts as absent and lets the employee id take its place. The text chosen is
    // returned as stored, untrimmed.
    for (const auto& text : {session.openedByName, session.openedByEmployeeId})
        if (text && !blank(*text)) return *text;
    if (!session.openedByText) return "Desconocido";
    const QString text = QString::fromStdString(*session.openedByText).trimmed();
    return text.isEmpty() ? "Desconocido" : text.toStdString();
}

std::string categoryLabel(const std::string& category) {
    const QString c = QString::fromStdString(category);
    if (corvane::text::equalsIgnoringCase(category, "sale")) return "Venta";
    if (c.isEmpty()) return "Movimiento";
    // Only the first letter is raised, so "retiro" becomes "Retiro" and the rest keeps its case.
    return (c.left(1).toUpper() + c.mid(1)).toStdString();
}

std::string shortId(const std::string& id) {
    const QString s = QString::fromStdString(id);
    // Ids of up to five characters are shown whole.
    return s.size() > 5 ? s.right(5).toStdString() : id;
}

std::string openerLine(const RegisterSession& session) {
    return "Abierta por " + openedByLabel(session) + " · " + formatTime(session.openedAt);
}

std::string pendingTransferText(const RegisterTransfer& transfer) {
    std::string text = money(transfer.amount) + " MXN";
    if (const std::string origin = transfer.originLabel(); !origin.empty()) text += " · Origen: " + origin;
    return text;
}

MovementRow movementRow(const RegisterMovement& m) {
    // This default covers an absent category; one stored as empty gets the same word from
    // categoryLabel.
    const std::string category = m.category.value_or("Movimiento");
    const bool inflow = isIncome(m.type);
    MovementRow row;
    const bool transfer = corvane::text::containsIgnoringCase(m.type, "transfer") ||
                          corvane::text::containsIgnoringCase(category, "transfer");
    // Transfer is tested before the direction, so an incoming "deposit" of category "transfer" has
    // the Transfer kind while its amount still carries "+".
    row.kind = transfer ? MovementKind::Transfer : inflow ? MovementKind::Inflow : MovementKind::Outflow;
    const std::optional<std::string>& ref = m.saleId ? m.saleId : m.referenceId;
    const std::string label = categoryLabel(category);
    row.title = ref && !ref->empty() ? "Venta #" + shortId(*ref) : label;
    row.subtitle = label + " · " + formatTime(m.timestamp);
    row.amount = (inflow ? "+" : "-") + money(m.amount);
    return row;
}

}  // namespace registers
