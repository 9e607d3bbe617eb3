#pragma once
// The touch entry of an amount (register opening, transfer dialog): the caller owns the text being
// edited; the pad edits it and runs the caller's "Aceptar" and free-key actions.
//
//   auto* entry = new QLineEdit;                       // the caller's text, read when it needs it
//   auto* pad = makeAmountPad(entry, {.onSubmit = [this] { submit(); }, .allowDecimal = true});
//   pad->setEnabled(false);                           // takes no input while busy

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

struct AmountPadOptions {
    std::function<void()> onSubmit;  // "Aceptar"; without it the key is disabled
    std::function<void()> onAction;  // the free key; without it the key is disabled
    QString actionLabel;             // the free key's label
    bool allowDecimal = false;
    int buttonHeight = 60;
    int fontSize = 22;
};

// A pad editing `entry` (which the pad shows). The free key carries the object name "AmountPadAction",
// "Aceptar" the name "AmountPadSubmit".
QWidget* makeAmountPad(QLineEdit* entry, const AmountPadOptions& options, QWidget* parent = nullptr);
