#pragma once
// Order facts the functions share: what is still owed and whether an order is cancelled, by the same
// rules the terminal's order reader applies.

#include "localcloud/functions/fn_common.h"

namespace localcloud::fn {

// The stored balance (total - totalPaid when there is none), never below 0, in cents.
std::int64_t outstandingCents(const cloud::Map& order);
bool isCancelledStatus(const cloud::Value& status);

}  // namespace localcloud::fn
