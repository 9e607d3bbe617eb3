/*
 * Turns one chip or keypad press into the next prefix and text of an order reference.
 * applyReferenceAction() strips the text to its base, edits the base and puts the prefix back in
 * front. Nothing is remembered between calls, so the caller keeps the returned value for the next
 * press.
 */
#include "features/pos/presentation/checkout/order_reference.h"

#include "common/text.h"

namespace {

using corvane::text::trim;

bool isPrefixCode(char c) { return c == 'M' || c == 'A' || c == 'K' || c == 'G'; }

std::string withPrefix(std::optional<char> prefix, const std::string& rest) {
    if (!prefix) return rest;
    return std::string(1, *prefix) + "-" + rest;
}

}  // namespace

std::string referenceBase(const std::string& text) {
    std::string t = trim(text);
    if (t.size() >= 2 && isPrefixCode(t[0]) && t[1] == '-') t.erase(0, 2);
    return t;
}

OrderReference applyReferenceAction(const OrderReference& current, const RefAction& action) {
    const std::string base = referenceBase(current.text);
    OrderReference next = current;
    switch (action.kind) {
        case RefAction::Kind::chip:
            // The chosen chip pressed again comes off, {M, "M-12"} to {none, "12"}; another chip
            // replaces it, giving "K-12".
            if (current.prefix && *current.prefix == action.value) {
                next.prefix.reset();
                next.text = base;
            } else {
                next.prefix = action.value;
                // With nothing after it the prefix is not written; it waits in next.prefix for the
                // first digit.
                next.text = base.empty() ? std::string() : withPrefix(next.prefix, base);
            }
            break;
        case RefAction::Kind::digit: next.text = withPrefix(current.prefix, base + action.value); break;
        case RefAction::Kind::erase: {
            // In UTF-8 "é" is C3 A9: the loop drops the continuation byte A9 and the pop after it
            // drops C3, so "José" becomes "Jos".
            std::string shorter = base;
            // One character off the end (a name typed by hand may end in a multi-byte letter).
            while (!shorter.empty() && (static_cast<unsigned char>(shorter.back()) & 0xC0) == 0x80) shorter.pop_back();
            if (!shorter.empty()) shorter.pop_back();
            // Erasing the last character empties the text but keeps the chip: {M, "M-1"} becomes
            // {M, ""}.
            next.text = shorter.empty() ? std::string() : withPrefix(current.prefix, shorter);
            break;
        }
        case RefAction::Kind::clear:
            next.prefix.reset();
            next.text.clear();
            break;
    }
    return next;
}
