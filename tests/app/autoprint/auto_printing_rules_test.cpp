// The automatic printing's rules as tables: which orders print, when the receipt is due, the register the
// receipt names, and how an order's lines are routed to the kitchen printers.
#include "features/pos/services/auto_printing_rules.h"
#include "support/entity_builders.h"

#include <gtest/gtest.h>

using namespace testsupport::build;

namespace {

// Checks the printing rules as plain functions: orders, terminal contexts and lines go in,
// decisions come out, and no store or printer takes part. Whether an order is new and whether its
// receipt is due are separate questions, so the first table expects an answer to both in each row.
// The routing test then passes one printer's group on to kitchenCopy, the way a single ticket is
// made from a whole order.
TEST(AutoPrintingRules, WhichOrdersPrintAndWhenTheReceiptIsDue) {
    struct Case {
        const char* what;
        std::string status;
        // Both an empty value and false count as not printed; only true stops an order from being
        // new.
        std::optional<bool> printed;
        double total, totalPaid;
        // Can hold the receipt back even when the sums agree: with 100 of 100 paid and the status
        // "pending", the order is new but no receipt is due.
        std::optional<std::string> paymentStatus;
        // Suppresses the receipt of a fully paid order without changing whether the order is new.
        bool kitchenOnly;
        bool isNew, receiptDue;
    } cases[] = {
        {"a new paid order", "new", std::nullopt, 100, 100, "paid", false, true, true},
        {"pending in capitals", "PENDING", false, 100, 100, "paid", false, true, true},
        {"already printed", "pending", true, 100, 100, "paid", false, false, true},
        {"finished", "finished", std::nullopt, 100, 100, "paid", false, false, true},
        {"nothing paid", "pending", std::nullopt, 100, 0, std::nullopt, false, true, false},
        {"payment pending though settled", "pending", std::nullopt, 100, 100, "pending", false, true, false},
        {"paid in part", "pending", std::nullopt, 100, 40, "Partial", false, true, false},
        {"for the kitchen only", "new", std::nullopt, 100, 100, "paid", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaleOrder o = saleOrder("o-1", c.status);
        o.printed = c.printed;
        o.total = c.total;
        o.totalPaid = c.totalPaid;
        o.paymentStatus = c.paymentStatus;
        o.printKitchenOnly = c.kitchenOnly;
        EXPECT_EQ(autoprint::isNew(o), c.isNew);
        EXPECT_EQ(autoprint::receiptIsDue(o), c.receiptDue);
    }
}

TEST(AutoPrintingRules, TheRegisterTheReceiptNames) {
    Caja described;
    described.id = "caja-1";
    described.description = "Caja 1";
    Caja bare;
    bare.id = "caja-1";
    AppUser withRegister;
    withRegister.cajaId = "caja-1";
    const struct {
        const char* what;
        std::optional<AppUser> user;
        // Empty optional and empty list differ: registers not yet loaded give "", while a loaded
        // list that lacks the user's register gives "Sin nombre".
        std::optional<std::vector<Caja>> registers;
        std::string label;
    } cases[] = {
        {"the user's register", withRegister, std::vector<Caja>{described}, "Caja 1"},
        {"a register without a description", withRegister, std::vector<Caja>{bare}, "Sin nombre"},
        {"the user's register is not among the loaded", withRegister, std::vector<Caja>{}, "Sin nombre"},
        {"registers not loaded", withRegister, std::nullopt, ""},
        {"a user without a register", AppUser{}, std::vector<Caja>{described}, ""},
        {"nobody signed in", std::nullopt, std::vector<Caja>{described}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalContext ctx;
        ctx.user = c.user;
        ctx.registers = c.registers;
        EXPECT_EQ(autoprint::registerLabel(ctx), c.label);
    }
}

TEST(AutoPrintingRules, KitchenLinesGoToTheirCategorysPrinterInOrderOfFirstAppearance) {
    // Uses the id as the product's id and name too, so a line can be recognised by its id alone in
    // the result.
    auto inCategory = [](std::string id, std::string category) {
        Product p = product(id, id, 10);
        p.categoria = std::move(category);
        return saleLine(id, id, 10, 1, p);
    };
    std::map<std::string, CategoryPrinterConfig> routes;
    // Only two categories have a route. A category without one, a line without a product and an
    // empty category must all end up under kDefaultRoute.
    routes["cat-bebidas"].printerId = "barra";
    routes["cat-hamburguesas"].printerId = "plancha";
    const std::vector<SaleProduct> lines = {
        inCategory("refresco", "cat-bebidas"),   inCategory("burger", "cat-hamburguesas"),
        inCategory("papas", "cat-extras"),       inCategory("agua", "cat-bebidas"),
        saleLine("servicio", "Servicio", 10, 1),  // no catalogue product
        inCategory("sin-categoria", ""),
    };
    const auto groups = autoprint::routeKitchenLines(lines, routes);
    // A vector of pairs and not a map, so that the comparison also checks the order of the
    // printers and of the lines within each group.
    std::vector<std::pair<std::string, std::vector<std::string>>> got;
    for (const auto& [printer, group] : groups) {
        std::vector<std::string> ids;
        for (const auto& l : group) ids.push_back(l.id);
        got.emplace_back(printer, ids);
    }
    // "refresco" opens the group "barra", "burger" opens "plancha" and "papas" the default one;
    // "agua", fourth in the order, joins "barra" and opens no second group.
    const std::vector<std::pair<std::string, std::vector<std::string>>> want = {
        {"barra", {"refresco", "agua"}},
        {"plancha", {"burger"}},
        {autoprint::kDefaultRoute, {"papas", "servicio", "sin-categoria"}},
    };
    EXPECT_EQ(got, want);
    // No lines give no groups at all, not a default group with nothing in it.
    EXPECT_TRUE(autoprint::routeKitchenLines({}, routes).empty());

    // One printer's ticket carries the order with only its lines.
    SaleOrder o = saleOrder("o-1", "new", lines);
    o.orderNumber = 7;
    o.tableOrCustomerName = "M-3";
    o.printKitchenOnly = true;
    // The first group is "barra" with "refresco" and "agua", so the copy holds 2 of the order's 6
    // lines.
    const SaleOrder copy = autoprint::kitchenCopy(o, groups.front().second);
    EXPECT_EQ(copy.orderNumber, 7);
    EXPECT_EQ(copy.tableOrCustomerName, "M-3");
    EXPECT_EQ(copy.products.size(), 2u);
    // The flag is set on the order above, so this shows that the copy clears it and does not
    // merely inherit a default.
    EXPECT_FALSE(copy.printKitchenOnly);
}

}  // namespace
