#pragma once
// The on-screen numeric pad for amounts typed by touch. It keeps no text of its own: every key acts at the
// end of the caller's text (whatever the caret), through the caller's read and write functions.
//
//   PosNumpadWidget::Options o;
//   o.text = [this] { return amount_; };
//   o.setText = [this](const QString& t) { amount_ = t; rebuild(); };
//   o.onAction = [this] { toggleCurrency(); };  o.actionLabel = "USD";  o.allowDecimal = true;
//   auto* pad = new PosNumpadWidget(std::move(o));
//   // or over a line edit (its caret moves to the end after each key):
//   auto* pad2 = PosNumpadWidget::forLineEdit(field, std::move(o));

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

enum class NumpadKey { d0, d1, d2, d3, d4, d5, d6, d7, d8, d9, d00, point, backspace, clear };

namespace numpad {
// The text after pressing `key` (the free key and "Aceptar" do not change the text).
QString apply(const QString& text, NumpadKey key, bool allowDecimal);
}  // namespace numpad

class PosNumpadWidget : public QWidget {
public:
    struct Options {
        std::function<QString()> text;                  // the caller's text
        std::function<void(const QString&)> setText;    // writes the caller's text
        std::function<void()> onSubmit;                 // "Aceptar"; disabled without it
        std::function<void()> onAction;                 // the free key; disabled without it
        std::optional<QString> actionLabel;             // "Acción" when absent
        bool allowDecimal = false;
        int buttonHeight = 60;
        int fontSize = 22;
    };

    explicit PosNumpadWidget(Options options, QWidget* parent = nullptr);
    // A pad editing a line edit's text; the line edit's caret goes to the end after each key.
    static PosNumpadWidget* forLineEdit(QLineEdit* controller, Options options, QWidget* parent = nullptr);

    // The key's button (tests press them): "0".."9", "00", ".", "C", "backspace", "action", "submit".
    QPushButton* key(const QString& name) const;

private:
    void press(NumpadKey key);
    Options options_;
};
