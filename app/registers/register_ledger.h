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

}  // namespace registers
