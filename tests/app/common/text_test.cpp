// Comparing texts without case: accented capitals, Ñ and Ü fold like A to Z, accents themselves stay.
#include "common/text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextWithoutCase, EqualsAndContains) {
    using corvane::text::containsIgnoringCase;
    using corvane::text::equalsIgnoringCase;
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        bool aContainsB;
    };
    const Case cases[] = {
        {"BEBIDAS FRÍAS", "Bebidas frías", true, true},
        {"COMERCIALIZADORA PEÑA SA DE CV", "comercializadora peña", false, true},
        {"Taquería El GÜERO", "taquería el güero", true, true},
        {"ÁÉÍÓÚÜÑ", "áéíóúüñ", true, true},
        {"Ñandú", "ÑANDÚ", true, true},
        {"peña", "pena", false, false},  // an accent is not a case
        {"Pingüino", "pinguino", false, false},
        {"ABC", "abc", true, true},
        {"Menú", "", false, true},  // an empty needle is everywhere
        {"", "", true, true},
        {"café", "CAFÉ CON LECHE", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(containsIgnoringCase(c.a, c.b), c.aContainsB) << c.a << " / " << c.b;
    }
    EXPECT_EQ(corvane::text::foldCase("ÉXITO Ñ Ü"), "éxito ñ ü");
}

}  // namespace
