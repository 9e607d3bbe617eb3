#include "components/pos_numpad_widget.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace numpad {

QString apply(const QString& text, NumpadKey key, bool allowDecimal) {
    switch (key) {
        case NumpadKey::backspace: return text.isEmpty() ? text : text.left(text.size() - 1);
        case NumpadKey::clear: return QString();
        case NumpadKey::point:
            if (!allowDecimal || text.contains('.')) return text;
            return text + '.';
        case NumpadKey::d00: return text + "00";
        default: return text + QChar('0' + (static_cast<int>(key) - static_cast<int>(NumpadKey::d0)));
    }
}

}  // namespace numpad

namespace {

// One style sheet for the whole pad (parsed once); keys pick their look by the "role" property.
QString padSheet(int fontSize) {
    return QString(R"(
QPushButton { border: none; border-radius: 10px; font-size: %1px; font-weight: 700; }
QPushButton[role="digit"] { background: #ECEFF1; color: #263238; }
QPushButton[role="digit"]:pressed { background: #CFD8DC; }
QPushButton[role="edit"] { background: #FFF3E0; color: #E65100; }
QPushButton[role="edit"]:pressed { background: #FFE0B2; }
QPushButton[role="primary"] { background: #1E88E5; color: white; }
QPushButton[role="primary"]:pressed { background: #1565C0; }
QPushButton[role="submit"] { background: #1E88E5; color: white; font-size: %2px; }
QPushButton:disabled { background: #E0E0E0; color: #9E9E9E; }
)")
        .arg(fontSize)
        .arg(std::max(12, fontSize * 2 / 3));
}

}  // namespace

PosNumpadWidget::PosNumpadWidget(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName("PosNumpadWidget");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const int h = options_.buttonHeight;
    const int fs = options_.fontSize;
    setStyleSheet(padSheet(fs));
    const QString digit = "digit", edit = "edit", primary = "primary";

    auto add = [&](const QString& name, const QString& label, int row, int col, const QString& style,
                   std::function<void()> action) {
        auto* b = new QPushButton(label, this);
        b->setObjectName("NumpadKey_" + name);
        b->setMinimumHeight(h);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("role", style);
        b->setEnabled(static_cast<bool>(action));
        if (action) connect(b, &QPushButton::clicked, this, std::move(action));
        grid->addWidget(b, row, col);
        return b;
    };
    auto digitKey = [&](int d, int row, int col) {
        add(QString::number(d), QString::number(d), row, col, digit,
            [this, d] { press(static_cast<NumpadKey>(static_cast<int>(NumpadKey::d0) + d)); });
    };
    digitKey(7, 0, 0);
    digitKey(8, 0, 1);
    digitKey(9, 0, 2);
    add("backspace", "⌫", 0, 3, edit, [this] { press(NumpadKey::backspace); });
    digitKey(4, 1, 0);
    digitKey(5, 1, 1);
    digitKey(6, 1, 2);
    add("C", "C", 1, 3, edit, [this] { press(NumpadKey::clear); });
    digitKey(1, 2, 0);
    digitKey(2, 2, 1);
    digitKey(3, 2, 2);
    add("action", options_.actionLabel.value_or("Acción"), 2, 3, primary, options_.onAction);
    digitKey(0, 3, 0);
    auto* point = add(".", ".", 3, 1, digit, [this] { press(NumpadKey::point); });
    point->setEnabled(options_.allowDecimal);
    add("00", "00", 3, 2, digit, [this] { press(NumpadKey::d00); });
    auto* submit = add("submit", "↵\nAceptar", 3, 3, primary, options_.onSubmit);
    submit->setProperty("role", "submit");
}

PosNumpadWidget* PosNumpadWidget::forLineEdit(QLineEdit* controller, Options options, QWidget* parent) {
    QPointer<QLineEdit> field(controller);
    options.text = [field] { return field ? field->text() : QString(); };
    options.setText = [field](const QString& t) {
        if (!field) return;
        field->setText(t);
        field->setCursorPosition(static_cast<int>(t.size()));
    };
    return new PosNumpadWidget(std::move(options), parent);
}

QPushButton* PosNumpadWidget::key(const QString& name) const {
    return findChild<QPushButton*>("NumpadKey_" + name, Qt::FindDirectChildrenOnly);
}

void PosNumpadWidget::press(NumpadKey key) {
    if (!options_.text || !options_.setText) return;
    const QString before = options_.text();
    const QString after = numpad::apply(before, key, options_.allowDecimal);
    if (after != before || key == NumpadKey::clear) options_.setText(after);
}
