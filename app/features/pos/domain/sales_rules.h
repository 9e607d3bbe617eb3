#pragma once
// The sales screen's rules, without widgets: what the cart charges, which register a sale is charged to,
// the register the screen shows for the user, and when the drawer holds more cash than its limit. The
// screen, the checkout and the tests read them here; each is tested once as a table (tests/app/cart).
//
//   double total = salesrules::cartTotal(cart.state().items);         // 171.0
//   double charged = salesrules::chargedTotal(cart.state().items);    // whole pesos: 171.50 -> 171
//   std::string reg = salesrules::chargeRegisterId(auth.activeCash(), user->cajaId);

#include "features/cajas/domain/entities/caja.h"
#include "features/pos/domain/entities/cart_pos_item.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AppUser;

namespace salesrules {

using Lines = std::vector<std::shared_ptr<const CartPosItem>>;

// A line's price: its unit price (the product with the line's own options) times its quantity.
double lineTotal(const CartPosItem& line);
// What the cart adds up to, and how many units it holds.
double cartTotal(const Lines& lines);
std::int64_t unitCount(const Lines& lines);
// What a sale from the cart charges: the total in whole pesos (centavos dropped), 0 for an empty or free cart.
double chargedTotal(const Lines& lines);

// The chip of a chosen option on a cart line: its name with its nested options ("Queso (Extra, Tocino)")
// and its price with theirs.
QString optionLabel(const Product& option);
double optionPrice(const Product& option);

// The register this terminal charges: the active cash register, else the user's own; empty when neither.
std::string chargeRegisterId(const std::optional<std::string>& activeCash,
                             const std::optional<std::string>& userRegisterId);

// The user's register among the loaded ones, else a placeholder with the user's ids ("Sin nombre").
Caja userRegister(const std::vector<Caja>& loaded, const AppUser& user);
// Whether a sale is for takeaway unless the cashier says otherwise: the user's own register's flag, on
// when the register or its flag is unknown.
bool takeawayDefault(const std::vector<Caja>& loaded, const std::optional<std::string>& userRegisterId);
// The takeaway flag after a recorded sale: the user's own register's flag (on when the register has none);
// none while that register is not among the loaded ones, so that the flag keeps its value until the
// register is known (never a placeholder's).
std::optional<bool> takeawayAfterSale(const std::vector<Caja>& loaded,
                                      const std::optional<std::string>& userRegisterId);

// Whether the register's counted cash (dollars at the price rounded up to whole pesos, as the count dialogs
// credit them) is above its limit; never without a limit, and a register without a count holds nothing.
bool aboveCashLimit(const Caja& reg, double dollarPrice);

}  // namespace salesrules
