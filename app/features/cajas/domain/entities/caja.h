#pragma once
// A cash register ("caja") of a branch: the document "registers/<id>". The cloud function keeps its
// sessions, movements and counted cash; the terminal changes only three display and sale flags and the
// change handed out when an order is finished.
//
//   Caja c = Caja::fromJson(data);          // throws cloud::TypeError on a mistyped flag, limit or breakdown
//   if (c.requiresCashBreakdown()) ...      // counted cash at checkout

#include "cloud/value.h"
#include "common/date_time.h"
#include "features/sales/domain/entities/cash_breakdown.h"

#include <optional>
#include <string>

struct Caja {
    std::string id;
    std::string orgId;
    std::string branchId;
    std::optional<std::string> description;
    corvane::DateTime lastUpdated;
    std::optional<CashBreakdown> cashBreakdown;
    corvane::DateTime createdAt;
    std::optional<bool> isDriveThru;
    std::optional<double> limite;
    std::optional<bool> llevarPorDefault;
    std::optional<bool> showOutOfStock;
    bool isHub = false;
    std::optional<std::string> paymentForm;  // stored as "payment_form"
    std::optional<std::string> type;
    std::optional<bool> isCash;
    bool requireCashBreakdown = false;

    // Texts take the stored value's text form; missing "isDriveThru" reads false, missing
    // "llevarPorDefault"/"showOutOfStock" read true. A present flag that is not a boolean, a "limite" that is
    // not a number or a "cashBreakdown" that is not a map fail the read.
    static Caja fromJson(const cloud::Map& json);
    // Sixteen keys in the stored order; dates as local ISO-8601 text without a zone, absent values as null.
    cloud::Map toJson() const;

    // A date-time from a stored value: a cloud timestamp (local), ISO-8601 text, else the epoch.
    static corvane::DateTime dateFrom(const cloud::Value& value);

    bool isCashRegister() const;
    bool requiresCashBreakdown() const { return isCashRegister() && requireCashBreakdown; }

    bool operator==(const Caja&) const = default;
};
