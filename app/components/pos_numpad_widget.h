#pragma once
// The on-screen numeric pad for amounts typed by touch: 16 keys, four to a row
//   7 8 9 ⌫ / 4 5 6 C / 1 2 3 <free key> / 0 . 00 Aceptar
// It keeps no state: it edits the caller's text entry, always at the end of the text, whatever the caret.
//
// A cashier with a keyboard types into it too: while the pad is shown and enabled, the digits, "." and
// Backspace pressed in its window go to its keys, unless a text field there has the focus (that field takes
// them). Enter is not a pad key: it does what the window gives it, never "Aceptar". A barcode scanner's burst
// is not typed: the entry gets back its text from before the burst and the cashier is told.
//
//   auto* pad = new PosNumpadWidget({.controller = amountField, .onSubmit = [=] { open(); }, .allowDecimal = true});

#include "components/key_burst.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

enum class NumpadKey { Digit, DoubleZero, Dot, Backspace, Clear, Action, Submit };

// What an editing key makes of the text; none when the key changes nothing (or does not edit: the free
// key and "Aceptar"). Digits and "00" append (no length or decimal limits); "." only with allowDecimal and
// no "." yet; backspace drops the last character; "C" empties.
std::optional<QString> numpadEdit(const QString& text, NumpadKey key, bool allowDecimal, QChar digit = {});

struct PosNumpadOptions {
    QLineEdit* controller = nullptr;
    std::function<void()> onSubmit;  // "Aceptar"; disabled without it
    std::function<void()> onAction;  // the free key; disabled and greyed without it
    QString actionLabel;             // "Acción" when empty
    bool allowDecimal = false;
    int buttonHeight = 60;
    int fontSize = 22;
    // Tells the cashier that a scanned code was not typed in; a notice over the pad's window when absent
    // (a small dialog says it in its own error line rather than under a notice over its buttons).
    std::function<void()> onScanRefused;
};

class PosNumpadWidget : public QWidget {
public:
    explicit PosNumpadWidget(PosNumpadOptions options, QWidget* parent = nullptr);
    // Runs one key as a press would.
    void press(NumpadKey key, QChar digit = {});
    // Relabels the free key ("Acción" when empty), as if the pad had been made with that label.
    void setActionLabel(const QString& label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key of the keyboard for a pad key, if it is one.
    bool pressTyped(const QKeyEvent& e);

    PosNumpadOptions o_;
    QPushButton* action_ = nullptr;
    KeyBurst burst_;
    QString beforeRun_;  // the entry's text before the keys of the current run
};
