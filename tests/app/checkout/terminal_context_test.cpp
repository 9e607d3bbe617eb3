// The terminal's context read from the real state holders of a terminal on the demo installation, as far
// as each row has loaded them: who is signed in, the branch, the organisation and its dollar price, the
// registers, and the receipt header made of them.

#include "features/pos/services/terminal_context.h"
#include "sales_terminal.h"

#include <gtest/gtest.h>

namespace {

using testterminal::SalesTerminal;

struct ContextCase {
    const char* name;
    SalesTerminal::Loads loads;
    std::optional<std::string> user;  // the user's full name
    std::string chargedId;            // the register charged
    bool registersLoaded;
    std::optional<std::string> charged;  // the loaded register charged (its description)
    std::optional<std::string> own;      // the user's own loaded register
    std::optional<double> dollarPrice;
    std::optional<std::string> branchName;   // the receipt header's
    std::optional<std::string> companyName;  // the receipt header's
};

std::optional<std::string> described(const std::optional<Caja>& reg) {
    if (!reg) return std::nullopt;
    return reg->description.value_or("(sin descripción)");
}

TEST(TerminalContext, ReadFromTheStateHoldersAsFarAsTheyHaveLoaded) {
    const SalesTerminal::Loads nothing{.signIn = false, .organization = false, .branch = false, .registers = ""};
    const SalesTerminal::Loads signedIn{.organization = false, .branch = false, .registers = ""};
    const ContextCase cases[] = {
        {"signed out, nothing loaded", nothing, std::nullopt, "", false, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {"signed in, no organisation, no branch, registers not loaded", signedIn, "Ana Demo", "caja-1", false,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"organisation loaded",
         {.branch = false, .registers = ""},
         "Ana Demo",
         "caja-1",
         false,
         std::nullopt,
         std::nullopt,
         17.5,
         std::nullopt,
         "Corvane Demo SA de CV"},
        {"branch loaded, no organisation",
         {.organization = false, .registers = ""},
         "Ana Demo",
         "caja-1",
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         "Sucursal Centro",
         std::nullopt},
        {"everything loaded",
         {},
         "Ana Demo",
         "caja-1",
         true,
         "Caja 1",
         "Caja 1",
         17.5,
         "Sucursal Centro",
         "Corvane Demo SA de CV"},
        {"registers loaded, but not the user's",
         {.registers = "hub-1"},
         "Ana Demo",
         "caja-1",
         true,
         std::nullopt,
         std::nullopt,
         17.5,
         "Sucursal Centro",
         "Corvane Demo SA de CV"},
        {"the register could not be loaded",
         {.registers = "no-such-register"},
         "Ana Demo",
         "caja-1",
         false,
         std::nullopt,
         std::nullopt,
         17.5,
         "Sucursal Centro",
         "Corvane Demo SA de CV"},
    };
    for (const ContextCase& c : cases) {
        SCOPED_TRACE(c.name);
        SalesTerminal t(c.loads);
        const TerminalContext ctx = TerminalContext::read(t.scope);

        EXPECT_EQ(ctx.user ? std::optional(ctx.user->fullName()) : std::nullopt, c.user);
        EXPECT_EQ(ctx.chargedRegisterId(), c.chargedId);
        EXPECT_EQ(ctx.registers.has_value(), c.registersLoaded);
        EXPECT_EQ(described(ctx.chargedRegister()), c.charged);
        EXPECT_EQ(described(ctx.ownRegister()), c.own);
        EXPECT_EQ(described(ctx.cashRegister()), c.charged);  // the demo cashier's active cash is caja-1
        EXPECT_EQ(ctx.dollarPrice(), c.dollarPrice);
        EXPECT_EQ(ctx.dollarPriceOrDefault(), c.dollarPrice.value_or(20.0));
        EXPECT_EQ(ctx.employeeId(), c.user ? "EMP-0001" : "");

        const ReceiptHeader h = ctx.receiptHeader();
        EXPECT_EQ(h.cashierName, c.user.value_or("Cajero"));
        EXPECT_EQ(h.dollarPrice, c.dollarPrice.value_or(20.0));
        EXPECT_EQ(h.branchName, c.branchName);
        EXPECT_EQ(h.branchEmail, c.branchName ? std::optional<std::string>("centro@corvane.test") : std::nullopt);
        EXPECT_EQ(h.companyName, c.companyName);
        EXPECT_EQ(h.organizationName, c.companyName ? std::optional<std::string>("Corvane Demo") : std::nullopt);

        // A widget under the terminal's scope reads the same context; no widget, an empty one.
        EXPECT_EQ(TerminalContext::of(&t.screen).receiptHeader(), h);
    }
    EXPECT_FALSE(TerminalContext::of(nullptr).user);
    EXPECT_EQ(TerminalContext::of(nullptr).receiptHeader().cashierName, "Cajero");
}

}  // namespace
