// The order reference editor: prefix chips and keypad.

#include "features/pos/presentation/checkout/order_reference.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using A = RefAction;

// Runs each row's actions through applyReferenceAction from a given state and compares both the
// chosen chip and the text. The rows pin down one order of work: a leading capital-and-dash prefix
// is taken off, the rest is edited, and the chosen chip's prefix is put back. So "M-12" with no
// chip plus 3 gives "123", and "M-A-1" with chip M plus 2 gives "M-A-12".
TEST(OrderReference, ChipsAndKeypad) {
    struct Case {
        const char* what;
        OrderReference start;
        std::vector<RefAction> actions;
        OrderReference end;
    } cases[] = {
        {"Mesa then 1 2", {}, {A::chip('M'), A::digit('1'), A::digit('2')}, {'M', "M-12"}},
        {"erase keeps the prefix", {'M', "M-12"}, {A::erase()}, {'M', "M-1"}},
        {"erase to empty keeps the chip", {'M', "M-1"}, {A::erase()}, {'M', ""}},
        {"then a digit", {'M', ""}, {A::digit('5')}, {'M', "M-5"}},
        {"chip on an empty field leaves it empty", {}, {A::chip('M')}, {'M', ""}},
        {"another chip swaps the prefix", {'M', "M-12"}, {A::chip('A')}, {'A', "A-12"}},
        {"the chosen chip again drops it", {'A', "A-12"}, {A::chip('A')}, {std::nullopt, "12"}},
        {"a typed prefix without a chip", {std::nullopt, "M-12"}, {A::digit('3')}, {std::nullopt, "123"}},
        {"small letters are not a prefix", {std::nullopt, "m-12"}, {A::chip('M')}, {'M', "M-m-12"}},
        {"clear", {'G', "G-40"}, {A::clear()}, {std::nullopt, ""}},
        {"erase on empty", {}, {A::erase()}, {std::nullopt, ""}},
        {"spaces are trimmed", {std::nullopt, "  Ana  "}, {A::chip('K')}, {'K', "K-Ana"}},
        {"erase a multi-byte letter whole", {std::nullopt, "José"}, {A::erase()}, {std::nullopt, "Jos"}},
        {"only one prefix is removed", {'M', "M-A-1"}, {A::digit('2')}, {'M', "M-A-12"}},
    };
    for (const auto& c : cases) {
        OrderReference r = c.start;
        // Each result feeds the next action, so a row can check a sequence as well as a single
        // press.
        for (const auto& a : c.actions) r = applyReferenceAction(r, a);
        EXPECT_EQ(r.prefix, c.end.prefix) << c.what;
        EXPECT_EQ(r.text, c.end.text) << c.what;
    }
}

}  // namespace
