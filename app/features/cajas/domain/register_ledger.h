#pragma once
// How the terminal reads a register's sessions and cash movements (documents the register function writes):
// the open session, the movements of that session newest first, and the theoretical cash.
//
//   auto session = registers::openSessionOf(sessions);                      // none: the register is closed
//   auto rows = registers::scopeToSession(registers::transactionsNewestFirst(movements),
//                                         session ? session->openedAt : std::nullopt);
//   std::int64_t cents = registers::theoreticalCashCents(*session, rows);

#include "cloud/firestore.h"
#include "features/cajas/domain/entities/register_movement.h"
#include "features/cajas/domain/entities/register_session.h"
#include "features/cajas/domain/entities/register_transfer.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace registers {

// The documents as entities. Sessions keep their stored "id"; movements and transfers take the document's.
std::vector<RegisterSession> sessionsOf(const std::vector<cloud::DocumentSnapshot>& docs);
std::vector<RegisterMovement> movementsOf(const std::vector<cloud::DocumentSnapshot>& docs);
std::vector<RegisterTransfer> transfersOf(const std::vector<cloud::DocumentSnapshot>& docs);

// The first session, in delivery order, that is open.
std::optional<RegisterSession> openSessionOf(const std::vector<RegisterSession>& sessions);

// The movements sorted by time, newest first; a movement without a readable time sorts after all others.
// Times compare to the millisecond.
std::vector<RegisterMovement> transactionsNewestFirst(std::vector<RegisterMovement> movements);

// The movements of the session that opened at `openedAt`: those with no readable time or a time not
// earlier than it. Without an opening time every movement stays.
std::vector<RegisterMovement> scopeToSession(std::vector<RegisterMovement> movements,
                                             const std::optional<corvane::DateTime>& openedAt);

// "income", "deposit" and "sale" (any case) bring cash in; every other type takes it out.
bool isIncome(const std::string& type);

// The signed sum of the movements' amounts.
double transactionsTotal(const std::vector<RegisterMovement>& movements);

// The session's opening pesos plus the signed movements; no lower bound.
double theoreticalCash(const RegisterSession& session, const std::vector<RegisterMovement>& scoped);

// What may be transferred: the theoretical cash, raised to 0 when negative.
inline double availableAmount(double theoretical) { return theoretical < 0 ? 0.0 : theoretical; }

// The same sums in whole cents: each amount goes to cents before it is added, so that the figure shown,
// the "TODO" amount and the check against it are one value (0.7 + 0.1 is 80 cents, not 0.7999...).
std::int64_t transactionsTotalCents(const std::vector<RegisterMovement>& movements);
std::int64_t theoreticalCashCents(const RegisterSession& session, const std::vector<RegisterMovement>& scoped);
inline std::int64_t availableCents(std::int64_t theoreticalCents) {
    return theoreticalCents < 0 ? 0 : theoreticalCents;
}

// An amount typed by the cashier: trimmed, "," read as ".", then a plain decimal ("5", "5.", ".5",
// "12.30", a leading sign); none for anything else (blank, a lone ".", exponents, "nan").
std::optional<double> parseAmount(const QString& entry);

// A transfer's amount split greedily over the peso bills and coins (1000 ... 1), after taking it to the
// nearest whole peso, halves away from zero. Ten counts under the peso keys, no dollars.
cloud::Map breakdownForCents(std::int64_t cents);

// Texts of the register panel.
std::string money(double amount);                                      // "$1234.50", "$-3.00"
std::string formatDateTime(const std::optional<QDateTime>& time);      // "05/03/2025 09:07", "—" for none
std::string formatTime(const std::optional<corvane::DateTime>& time);  // the same for an entity's time
std::string openedByLabel(const RegisterSession& session);             // name, else employee id, else "Desconocido"
std::string categoryLabel(const std::string& category);                // "sale" -> "Venta", "" -> "Movimiento"
std::string shortId(const std::string& id);                            // the last five characters
// "Abierta por Ana · 05/03/2025 09:07"
std::string openerLine(const RegisterSession& session);
// "$250.00 MXN · Origen: Caja 1"; without an origin only the amount.
std::string pendingTransferText(const RegisterTransfer& transfer);

// How the panel shows one movement.
enum class MovementKind { Transfer, Inflow, Outflow };
struct MovementRow {
    MovementKind kind;
    std::string title;     // "Venta #23456", else the category label
    std::string subtitle;  // category label, " · ", date and time
    std::string amount;    // "+$10.00" / "-$10.00"
};
MovementRow movementRow(const RegisterMovement& movement);

}  // namespace registers
