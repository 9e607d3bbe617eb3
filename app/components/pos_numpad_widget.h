#pragma once
// The on-screen numeric pad for amounts typed by touch: 16 keys, four to a row
//   7 8 9 ⌫ / 4 5 6 C / 1 2 3 <free key> / 0 . 00 Aceptar
// It keeps no state: it edits the caller's text entry, always at the end of the text, whatever the caret.
//
//   auto* pad = new PosNumpadWidget({.controller = amountField, .onSubmit = [=] { open(); }, .allowDecimal = true});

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
};

class PosNumpadWidget : public QWidget {
public:
    explicit PosNumpadWidget(PosNumpadOptions options, QWidget* parent = nullptr);
    // Runs one key as a press would.
    void press(NumpadKey key, QChar digit = {});
    // Relabels the free key ("Acción" when empty), as if the pad had been made with that label.
    void setActionLabel(const QString& label);

private:
    PosNumpadOptions o_;
    QPushButton* action_ = nullptr;
};
