/*
 * Computes the sales screen's amounts and register choices from the arguments alone, keeping no
 * state between calls. Amounts build up from lineTotal through cartTotal to chargedTotal, where
 * the centavos are dropped. The register functions search the loaded list by id and differ in
 * their answer when nothing matches: a placeholder, a default or no value.
 */
#include "features/pos/domain/sales_rules.h"

#include "common/money.h"
#include "features/auth/domain/entities/app_user.h"
#include "features/sales/domain/cash_rule.h"

#include <QStringList>

namespace salesrules {

double lineTotal(const CartPosItem& line) { return line.unitPrice() * static_cast<double>(line.quantity); }

// Each entry is dereferenced unchecked, so the list must not hold null pointers; an empty list
// gives 0.
double cartTotal(const Lines& lines) {
    double total = 0;
    for (const auto& line : lines) total += lineTotal(*line);
    return total;
}

std::int64_t unitCount(const Lines& lines) {
    std::int64_t n = 0;
    for (const auto& line : lines) n += line->quantity;
    return n;
}

double chargedTotal(const Lines& lines) {
    const double total = cartTotal(lines);
    // Rounding is applied once to the sum: two lines of 10.50 charge 21, where rounding each line
    // would give 20. A negative total also charges 0.
    return total > 0 ? corvane::money::floorPesos(total) : 0.0;
}

QString optionLabel(const Product& option) {
    QString label = QString::fromStdString(option.name);
    if (!option.toppings.empty()) {
        QStringList nested;
        // Goes one level deep: options nested inside these are not named in the label.
        for (const auto& n : option.toppings) nested << QString::fromStdString(n.name);
        label += " (" + nested.join(", ") + ")";
    }
    return label;
}

double optionPrice(const Product& option) { return option.price + Product::optionsTotal(option.toppings); }

std::string chargeRegisterId(const std::optional<std::string>& activeCash,
                             const std::optional<std::string>& userRegisterId) {
    // An empty active id counts as none: "" with the user's "c2" gives "c2".
    if (activeCash && !activeCash->empty()) return *activeCash;
    return userRegisterId.value_or("");
}

Caja userRegister(const std::vector<Caja>& loaded, const AppUser& user) {
    const std::string cajaId = user.cajaId.value_or("");
    for (const auto& c : loaded)
        if (c.id == cajaId) return c;
    // A user without a register searches for the empty id, and the placeholder then carries that
    // empty id too.
    Caja placeholder;
    placeholder.id = cajaId;
    placeholder.orgId = user.orgId;
    placeholder.branchId = user.branchId.value_or("");
    placeholder.description = "Sin nombre";
    placeholder.createdAt = corvane::DateTime::now();
    placeholder.lastUpdated = placeholder.createdAt;
    placeholder.isHub = false;
    placeholder.requireCashBreakdown = false;
    return placeholder;
}

bool takeawayDefault(const std::vector<Caja>& loaded, const std::optional<std::string>& userRegisterId) {
    if (!userRegisterId || userRegisterId->empty()) return true;
    for (const Caja& c : loaded)
        if (c.id == *userRegisterId) return c.llevarPorDefault.value_or(true);
    return true;
}

std::optional<bool> takeawayAfterSale(const std::vector<Caja>& loaded,
                                      const std::optional<std::string>& userRegisterId) {
    if (!userRegisterId || userRegisterId->empty()) return std::nullopt;
    for (const Caja& c : loaded)
        if (c.id == *userRegisterId) return c.llevarPorDefault.value_or(true);
    return std::nullopt;
}

bool aboveCashLimit(const Caja& reg, double dollarPrice) {
    if (!reg.limite) return false;
    const std::int64_t cash = reg.cashBreakdown ? cashrule::creditedCents(*reg.cashBreakdown, dollarPrice) : 0;
    // Compared in whole cents and strictly, so cash equal to the limit is not above it: with a
    // limit of 5000.00, 500000 cents gives false and 500001 gives true.
    return cash > corvane::money::toCents(*reg.limite);
}

}  // namespace salesrules
