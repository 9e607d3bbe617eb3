// The sales screen's rules without widgets: cart totals and units, the amount charged, the option chips,
// the register charged, the user's register and its takeaway default, the cash limit.
#include "features/auth/domain/entities/app_user.h"
#include "features/pos/domain/sales_rules.h"

#include <gtest/gtest.h>

namespace {

// Sets only the fields the rules are given here; the rest of the product keeps its defaults.
Product product(std::string id, std::string name, double price, std::vector<Product> toppings = {}) {
    Product p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.price = price;
    p.toppings = std::move(toppings);
    return p;
}

// The product's own options and the chosen ones are passed separately, because a line can be sold
// without options that its product document lists.
std::shared_ptr<const CartPosItem> line(Product p, std::vector<Product> chosen, std::int64_t quantity) {
    return std::make_shared<CartPosItem>(CartPosItem{std::move(p), std::move(chosen), quantity});
}

const Product kNested = product("n", "N", 2);
const Product kA = product("a", "A", 5, {kNested});  // 5 plus its nested 2
const Product kB = product("b", "B", 4);
const Product kBurger = product("prod-hamburguesa", "Hamburguesa clásica", 89);

// Leaving out the second argument means that no takeaway flag is stored, which is a different case
// from a stored false.
Caja reg(std::string id, std::optional<bool> takeaway = std::nullopt) {
    Caja c;
    c.id = std::move(id);
    c.llevarPorDefault = takeaway;
    return c;
}

}  // namespace

TEST(SalesRules, CartTotalsUnitsAndTheAmountCharged) {
    // The total and the amount charged are separate columns because they differ when there are
    // centavos: 3 x 41.50 is 124.50, of which 124 is charged. Units add up quantities, not lines,
    // so one burger plus a line of two gives 3.
    struct Case {
        const char* what;
        salesrules::Lines lines;
        double total;
        std::int64_t units;
        double charged;
    } cases[] = {
        {"empty", {}, 0, 0, 0},
        {"one burger", {line(kBurger, {}, 1)}, 89, 1, 89},
        // Price 30, options 5 (with a nested option of 2) and 4, quantity 2: (30 + 7 + 4) x 2.
        {"options and nested options, twice", {line(product("p", "P", 30, {kA, kB}), {kA, kB}, 2)}, 82, 2, 82},
        {"lines add up",
         {line(kBurger, {}, 1), line(product("p", "P", 30, {kA, kB}), {kA, kB}, 2)},
         89.0 + 82.0,
         3,
         171},
        // A line whose product document lists options it was not sold with: only the line's own count.
        {"options of the document not chosen", {line(product("s", "S", 10, {kB}), {}, 1)}, 10, 1, 10},
        {"centavos are not charged", {line(product("c", "C", 41.5), {}, 3)}, 124.5, 3, 124},
        {"a free line", {line(product("f", "F", 0), {}, 2)}, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(salesrules::cartTotal(c.lines), c.total);
        EXPECT_EQ(salesrules::unitCount(c.lines), c.units);
        EXPECT_DOUBLE_EQ(salesrules::chargedTotal(c.lines), c.charged);
    }
    // The same line as in the table, valued directly: (30 + 7 + 4) x 2 = 82, without going through
    // the cart's sum.
    EXPECT_DOUBLE_EQ(salesrules::lineTotal(CartPosItem{product("p", "P", 30, {kA, kB}), {kA, kB}, 2}), 82.0);
}

TEST(SalesRules, OptionChips) {
    // The label puts the names of nested options in parentheses, separated by commas, and the
    // price includes them: 10 + 3 + 12.5 = 25.5 for the cheese.
    struct Case {
        Product option;
        QString label;
        double price;
    } cases[] = {
        {kB, "B", 4},
        {kA, "A (N)", 7},
        {product("q", "Queso", 10, {product("x", "Extra", 3), product("t", "Tocino", 12.5)}), "Queso (Extra, Tocino)",
         25.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(salesrules::optionLabel(c.option), c.label);
        EXPECT_DOUBLE_EQ(salesrules::optionPrice(c.option), c.price);
    }
}

TEST(SalesRules, TheRegisterThisTerminalCharges) {
    using Id = std::optional<std::string>;
    // The terminal's active register wins if it is present and not empty; otherwise the user's
    // register is charged. An empty id counts the same as none, and if neither is set the result
    // is an empty id, which callers have to expect.
    struct Case {
        Id activeCash;
        Id userRegister;
        std::string charged;
    } cases[] = {
        {"caja-efectivo", "caja-1", "caja-efectivo"},     {std::nullopt, "caja-1", "caja-1"}, {"", "caja-1", "caja-1"},
        {"caja-efectivo", std::nullopt, "caja-efectivo"}, {std::nullopt, std::nullopt, ""},   {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activeCash.value_or("<none>") + " / " + c.userRegister.value_or("<none>"));
        EXPECT_EQ(salesrules::chargeRegisterId(c.activeCash, c.userRegister), c.charged);
    }
}

TEST(SalesRules, TheUsersRegisterAndItsTakeawayDefault) {
    // The three registers cover a stored false, a stored true and no flag. Only the stored false
    // turns the takeaway default off.
    const std::vector<Caja> loaded{reg("caja-1", false), reg("caja-2", true), reg("caja-3")};
    struct Case {
        std::optional<std::string> userRegister;
        bool takeaway;
        std::string shownId;
        std::optional<std::string> description;
    } cases[] = {
        {"caja-1", false, "caja-1", std::nullopt},
        {"caja-2", true, "caja-2", std::nullopt},
        {"caja-3", true, "caja-3", std::nullopt},  // no flag stored: on
        {"otra", true, "otra", "Sin nombre"},      // not loaded: a placeholder, on
        {"", true, "", "Sin nombre"},
        {std::nullopt, true, "", "Sin nombre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userRegister.value_or("<none>"));
        EXPECT_EQ(salesrules::takeawayDefault(loaded, c.userRegister), c.takeaway);
        AppUser user;
        user.orgId = "org-demo";
        user.branchId = "suc-centro";
        user.cajaId = c.userRegister;
        // If the user's register is not among those loaded, a placeholder is returned that carries
        // the user's id, or an empty one if the user has none. Callers therefore get a register in
        // every case and cannot take the result as proof that it was loaded.
        const Caja shown = salesrules::userRegister(loaded, user);
        EXPECT_EQ(shown.id, c.shownId);
        EXPECT_EQ(shown.description, c.description);
        // The registers built by reg have no description, so an expected description marks the
        // placeholder rows. Those must take organisation and branch from the user and have both
        // flags false.
        if (c.description) {
            EXPECT_EQ(shown.orgId, "org-demo");
            EXPECT_EQ(shown.branchId, "suc-centro");
            EXPECT_EQ(shown.isHub, false);
            EXPECT_EQ(shown.requireCashBreakdown, false);
        }
    }
}

// The drawer's cash is valued as the count dialogs credit it: dollars at the organisation's price rounded up
// to whole pesos.
TEST(SalesRules, CashAboveTheRegistersLimit) {
    // The two absent values mean different things: no limit is never exceeded, even with 50,000
    // pesos in the drawer, while no count is valued at zero and so is not above a limit of 0.
    auto withCash = [](std::optional<double> limit, std::optional<CashBreakdown> cash) {
        Caja c = reg("caja-1");
        c.limite = limit;
        c.cashBreakdown = cash;
        return c;
    };
    struct Case {
        const char* what;
        Caja reg;
        double dollarPrice;
        bool above;
    } cases[] = {
        {"no limit", withCash(std::nullopt, CashBreakdown{.bill1000 = 50}), 17.5, false},
        {"no count holds nothing", withCash(0.0, std::nullopt), 17.5, false},
        {"5000 under 5000.01", withCash(5000.01, CashBreakdown{.bill1000 = 5}), 17.5, false},
        {"5000 is not above 5000", withCash(5000, CashBreakdown{.bill1000 = 5}), 17.5, false},
        {"3 dollars at 17.50 count 53", withCash(5052.5, CashBreakdown{.bill1000 = 5, .dollar1 = 3}), 17.5, true},
        {"5053 is not above 5053", withCash(5053, CashBreakdown{.bill1000 = 5, .dollar1 = 3}), 17.5, false},
        {"2 dollars at 17.30 count 35", withCash(34.99, CashBreakdown{.dollar1 = 2}), 17.3, true},
        {"above", withCash(4999.99, CashBreakdown{.bill1000 = 5}), 17.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The comparison is strict, so cash equal to the limit passes. Three dollars at 17.50 are
        // 52.50, rounded up to 53, giving 5053, which is above 5052.50 but not above 5053.
        // Rounding is applied to the dollar amount as a whole: rounding the price first would give
        // 3 x 18 = 54 and wrongly exceed 5053. Likewise 2 x 17.30 = 34.60 becomes 35, above 34.99.
        EXPECT_EQ(salesrules::aboveCashLimit(c.reg, c.dollarPrice), c.above);
    }
}
