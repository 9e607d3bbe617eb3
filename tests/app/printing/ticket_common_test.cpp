// Shared ticket helpers: centring, cutting, money text and the version label.
#include "features/pos/printing/ticket_common.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace printing;

TEST(TicketText, CenterTextPadsToFortyCharacters) {
    // Width is counted in characters: 28 of them leave 12 columns, 6 per side. Counting bytes
    // would give 5, because ¡ takes two in UTF-8.
    EXPECT_EQ(centerText("¡Gracias por su preferencia!"),
              std::string(6, ' ') + "¡Gracias por su preferencia!" + std::string(6, ' '))
        << "27 characters (the ¡ is one) get 6 spaces each side";
    EXPECT_EQ(centerText(std::string(40, 'x')), std::string(40, 'x'));
    // Text wider than the line comes back whole, so a caller that needs 40 columns has to cut it
    // first.
    EXPECT_EQ(centerText(std::string(45, 'x')), std::string(45, 'x'));
    // An odd spare column is dropped rather than added on the right, so the result can be 39 wide.
    EXPECT_EQ(centerText(std::string(39, 'x')), std::string(39, 'x')) << "floor(1 / 2) = 0";
    EXPECT_EQ(centerText(""), std::string(40, ' '));
}

TEST(TicketText, TruncateAndCutCountCharactersNotBytes) {
    const std::string thirty = "Hamburguesa doble con queso ññ";  // 30 characters, 32 bytes
    ASSERT_EQ(charCount(thirty), 30u);
    EXPECT_EQ(truncate(thirty, 30), thirty);
    // The limit includes the dots: 31 characters exceed 30, so 27 are kept and "..." fills the
    // last three.
    EXPECT_EQ(truncate(thirty + "x", 30), "Hamburguesa doble con queso...");
    EXPECT_EQ(cutName(std::string(28, 'a'), 28, 25), std::string(28, 'a'));
    // The limit and the kept length are separate arguments: 29 exceeds 28, so 25 characters plus
    // three dots fill 28 again.
    EXPECT_EQ(cutName(std::string(29, 'a'), 28, 25), std::string(25, 'a') + "...");
    // The no-break space is stripped like ordinary blanks, while the space inside the text stays.
    EXPECT_EQ(trimmed("  \u00A0 Mesa 4 \t"), "Mesa 4");
    EXPECT_FALSE(hasText(std::optional<std::string>("   ")));
    EXPECT_FALSE(hasText(std::nullopt));
    EXPECT_TRUE(hasText(std::optional<std::string>(" a ")));
}

TEST(TicketMoney, TwoDecimalsWithExactHalvesAwayFromZero) {
    struct Case {
        double amount;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.00"},
        {5, "5.00"},
        {12.5, "12.50"},
        {1234.5, "1234.50"},
        {1000000, "1000000.00"},
        // 0.125 and 0.375 are exact halves of a cent as reals: away from zero
        {0.125, "0.13"},
        {0.375, "0.38"},
        {-0.125, "-0.13"},
        {2.5 / 8, "0.31"},
        {10.004, "10.00"},
        {10.006, "10.01"},
        {-3, "-3.00"},
        // 1.005 is stored a hair below the half; read as the decimal text it was typed as
        {1.005, "1.01"},
        {120.0 / 1.08, "111.11"},
        {120.0 - 120.0 / 1.08, "8.89"},
    };
    for (const Case& c : cases) EXPECT_EQ(money(c.amount), c.text) << c.amount;
}

TEST(TicketMoney, VatSplitRoundsEachPartOnItsOwn) {
    // 100.01 / 1.08 = 92.601..., VAT 7.408... -> 92.60 + 7.41 = 100.01; 0.05: 0.05 + 0.00 (one cent off)
    const VatSplit a = vatSplit(100.01);
    EXPECT_EQ(money(a.subtotal), "92.60");
    EXPECT_EQ(money(a.vat), "7.41");
    // 0.05 / 1.08 = 0.0463 prints as 0.05, and the remaining 0.0037 as 0.00.
    const VatSplit b = vatSplit(0.05);
    EXPECT_EQ(money(b.subtotal), "0.05");
    EXPECT_EQ(money(b.vat), "0.00");
}

TEST(TicketVersion, LabelFromVersionAndBuild) {
    struct Case {
        std::string version, build, label;
    };
    const Case cases[] = {
        {"1.0.9", "9", "v1.0.9 (build 9)"},
        {" 1.0.9 ", "  ", "v1.0.9"},
        {"2.1.0", "", "v2.1.0"},
        {"", "3", "versión desconocida"},
    };
    // Both values are trimmed: a blank build drops the parenthesis, and an empty version gives the
    // unknown label even with a build.
    for (const Case& c : cases) {
        ScopedVersionReader reader([&] { return std::make_pair(c.version, c.build); });
        EXPECT_EQ(clientVersionLabel(), c.label);
    }
    // The lambda only throws, so without the written return type it would be deduced as void.
    ScopedVersionReader failing([]() -> std::pair<std::string, std::string> { throw std::runtime_error("x"); });
    EXPECT_EQ(clientVersionLabel(), "versión desconocida");
}
