#pragma once
// The order reference of the "Enviar orden a cocina" dialog: a customer's name, or a table, car, kiosk or
// badge number written with its prefix (M-12, A-3, K-1, G-40). The chips and the keypad edit it through
// this one rule; typing in the field edits it freely.
//
//   OrderReference r;
//   r = applyReferenceAction(r, RefAction::chip('M'));    // {prefix M, ""}
//   r = applyReferenceAction(r, RefAction::digit('1'));   // {M, "M-1"}

#include <optional>
#include <string>

struct OrderReference {
    std::optional<char> prefix;  // 'M' Mesa, 'A' Auto, 'K' Kiosco, 'G' Gafete
    std::string text;            // the field's text
    bool operator==(const OrderReference&) const = default;
};

struct RefAction {
    enum class Kind { chip, digit, erase, clear } kind;
    char value = 0;  // the chip's code or the digit
    static RefAction chip(char code) { return {Kind::chip, code}; }
    static RefAction digit(char d) { return {Kind::digit, d}; }
    static RefAction erase() { return {Kind::erase}; }  // "Borrar"
    static RefAction clear() { return {Kind::clear}; }  // "Limpiar"
};

// The field's text trimmed, without one leading "<M|A|K|G>-" (capital letters only).
std::string referenceBase(const std::string& text);
OrderReference applyReferenceAction(const OrderReference& current, const RefAction& action);
