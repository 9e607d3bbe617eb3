#pragma once
// How the terminal reads a register's session and cash movements (documents the register function writes):
// the open session, the movements of that session newest first, and the theoretical cash.
//
//   auto session = registers::openSessionOf(sessionSnapshot.docs());          // none: the register is closed
//   auto rows = registers::scopeToSession(registers::transactionsNewestFirst(txSnapshot.docs()),
//                                         session ? session->get("openedAt") : cloud::Value());
//   double cash = registers::theoreticalCash(*session, rows);

#include "cloud/firestore.h"
#include "cloud/value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace registers {

// A time value: a cloud timestamp (local), ISO-8601 text, an integer of milliseconds since the epoch;
// anything else (a fractional number too) gives none.
std::optional<QDateTime> toDate(const cloud::Value& value);

// The first session, in delivery order, whose "status" read as lower-case text is "open" or "opened".
std::optional<cloud::Map> openSessionOf(const std::vector<cloud::DocumentSnapshot>& sessions);

// The movements' data sorted by "timestamp", newest first; an unreadable time sorts after all others.
std::vector<cloud::Map> transactionsNewestFirst(const std::vector<cloud::DocumentSnapshot>& transactions);

// The movements of the session that opened at `openedAt`: those with no readable time or a time not
// earlier than it. When `openedAt` is not readable, every movement stays.
std::vector<cloud::Map> scopeToSession(std::vector<cloud::Map> transactions, const cloud::Value& openedAt);

// "income", "deposit" and "sale" (any case) bring cash in; every other type takes it out.
bool isIncome(const std::string& type);

// The signed sum of the movements' amounts.
double transactionsTotal(const std::vector<cloud::Map>& transactions);

// The session's "baseCashMXN" plus the signed movements; no lower bound.
double theoreticalCash(const cloud::Map& session, const std::vector<cloud::Map>& scopedTransactions);

// What may be transferred: the theoretical cash, raised to 0 when negative.
inline double availableAmount(double theoretical) { return theoretical < 0 ? 0.0 : theoretical; }

// The same sums in whole cents: each amount goes to cents before it is added, so that the figure shown,
// the "TODO" amount and the check against it are one value (0.7 + 0.1 is 80 cents, not 0.7999...).
std::int64_t transactionsTotalCents(const std::vector<cloud::Map>& transactions);
std::int64_t theoreticalCashCents(const cloud::Map& session, const std::vector<cloud::Map>& scopedTransactions);
inline std::int64_t availableCents(std::int64_t theoreticalCents) { return theoreticalCents < 0 ? 0 : theoreticalCents; }

// An amount typed by the cashier: trimmed, "," read as ".", then a plain decimal ("5", "5.", ".5",
// "12.30", a leading sign); none for anything else (blank, a lone ".", exponents, "nan").
std::optional<double> parseAmount(const QString& entry);

// A transfer's amount split greedily over the peso bills and coins (1000 ... 1), after taking it to the
// nearest whole peso, halves away from zero. Ten counts under the peso keys, no dollars.
cloud::Map breakdownForCents(std::int64_t cents);

// Texts of the register panel.
std::string money(double amount);                  // "$1234.50", "$-3.00"
std::string formatDateTime(const std::optional<QDateTime>& time);  // "05/03/2025 09:07", "—" for none
std::string openedByLabel(const cloud::Value& openedBy);           // name, else employee id, else "Desconocido"
std::string categoryLabel(const std::string& category);           // "sale" -> "Venta", "" -> "Movimiento"
std::string shortId(const std::string& id);                        // the last five characters

// How the panel shows one movement.
enum class MovementKind { Transfer, Inflow, Outflow };
struct MovementRow {
    MovementKind kind;
    std::string title;     // "Venta #23456", else the category label
    std::string subtitle;  // category label, " · ", date and time
    std::string amount;    // "+$10.00" / "-$10.00"
};
MovementRow movementRow(const cloud::Map& transaction);

}  // namespace registers
