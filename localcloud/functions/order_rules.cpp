/*
 * Works out an order's debt and its cancelled state from the stored fields, comparing status text
 * trimmed and in lower case.
 */
#include "localcloud/functions/order_rules.h"

#include <QString>

namespace localcloud::fn {

std::int64_t outstandingCents(const cloud::Map& order) {
    const cloud::Value& status = order.get("paymentStatus");
    // A "paid" status wins over a stored balance.
    if (status.isString() && QString::fromStdString(status.asString()).trimmed().toLower() == "paid") return 0;
    const cloud::Value& balance = order.get("balance");
    const std::int64_t owed =
        balance.isNumber() ? centsOf(balance.toDouble())
                           : centsOf(order.get("total").numberOr(0)) - centsOf(order.get("totalPaid").numberOr(0));
    // An overpaid order, say total 100 and totalPaid 120 without a balance, comes to -2000 cents
    // and counts as 0.
    return std::max<std::int64_t>(0, owed);
}

bool isCancelledStatus(const cloud::Value& status) {
    if (!status.isString()) return false;
    const QString s = QString::fromStdString(status.asString()).trimmed().toLower();
    return s == "cancelled" || s == "canceled" || s == "cancelada" || s == "cancelado";
}

}  // namespace localcloud::fn
