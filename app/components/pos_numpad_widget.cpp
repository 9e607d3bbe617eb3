/*
 * Turns taps on sixteen on-screen keys, and matching keyboard presses, into edits of a caller's
 * line edit. Both routes meet in press(), which runs the callbacks of the two command keys and
 * otherwise writes back what numpadEdit() returns. Keyboard events arrive through an
 * application-wide filter, where KeyBurst tells typing from scanner bursts before pressTyped()
 * maps a key. The line edit is not owned and must stay alive while the pad can receive keys.
 */
#include "components/pos_numpad_widget.h"

#include "common/form_palette.h"
#include "components/painted_icon.h"
#include "themes/app_style_sheet.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// None means leave the entry alone, while Clear returns an empty string, a real edit that press()
// must write. With decimals allowed, "12" and Dot give "12.", but "1.5" and Dot give none.
std::optional<QString> numpadEdit(const QString& text, NumpadKey key, bool allowDecimal, QChar digit) {
    switch (key) {
        case NumpadKey::Digit: return text + digit;
        case NumpadKey::DoubleZero: return text + QStringLiteral("00");
        case NumpadKey::Dot:
            if (!allowDecimal || text.contains('.')) return std::nullopt;
            return text + '.';
        case NumpadKey::Backspace:
            if (text.isEmpty()) return std::nullopt;
            return text.left(text.size() - 1);
        case NumpadKey::Clear: return QString();
        case NumpadKey::Action:
        case NumpadKey::Submit: return std::nullopt;
    }
    return std::nullopt;
}

namespace {
const QColor& kDarkOrange = formpalette::kOrange900;

// The keys' colours come from the style sheet ("numpadKey" in its three kinds); their size is the
// caller's, so it goes on the font.
void keyFont(QPushButton* b, int pixelSize) {
    QFont f = b->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    b->setFont(f);
}

QString actionText(const QString& label) { return label.isEmpty() ? QStringLiteral("Acción") : label; }

// A word longer than a key's width steps down so that it stays whole.
int actionFontSize(const QString& text, int fontSize) { return text.size() > 4 ? fontSize * 7 / 10 : fontSize; }

// A field that takes typed text itself.
bool takesText(const QWidget* w) {
    // A read-only field answers false, so digits pressed while it has the focus still go to the
    // pad.
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}
}  // namespace

PosNumpadWidget::PosNumpadWidget(PosNumpadOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
    setObjectName("PosNumpadWidget");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    auto key = [&](int row, int column, const QString& name, const QString& label, const char* kind,
                   std::function<void()> run, bool enabled) {
        auto* b = new QPushButton(label, this);
        b->setObjectName(name);
        b->setMinimumHeight(o_.buttonHeight);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setLook(b, "numpadKey");
        b->setProperty("kind", kind);
        keyFont(b, o_.fontSize);
        b->setEnabled(enabled);
        b->setCursor(Qt::PointingHandCursor);
        // run is copied into the connection because the button outlives this constructor, while
        // the key lambda and its by-reference captures do not.
        connect(b, &QPushButton::clicked, this, [run] { run(); });
        grid->addWidget(b, row, column);
        return b;
    };
    const char* digitColours = "digit";
    const char* amberColours = "amber";
    const char* primaryColours = "primary";
    const char* rows[3][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const QChar d = QLatin1Char(rows[r][c][0]);
            key(
                r, c, QString("NumpadKey_") + d, QString(d), digitColours, [this, d] { press(NumpadKey::Digit, d); },
                true);
        }
    auto* back = key(
        0, 3, "NumpadKey_Backspace", "", amberColours, [this] { press(NumpadKey::Backspace); }, true);
    back->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Backspace, o_.fontSize, kDarkOrange)));
    back->setIconSize(QSize(o_.fontSize, o_.fontSize));
    key(
        1, 3, "NumpadKey_C", "C", amberColours, [this] { press(NumpadKey::Clear); }, true);
    const QString actionLabel = actionText(o_.actionLabel);
    action_ = key(
        2, 3, "NumpadKey_Action", actionLabel, primaryColours, [this] { press(NumpadKey::Action); },
        static_cast<bool>(o_.onAction));
    if (actionFontSize(actionLabel, o_.fontSize) != o_.fontSize)
        keyFont(action_, actionFontSize(actionLabel, o_.fontSize));
    key(
        3, 0, "NumpadKey_0", "0", digitColours, [this] { press(NumpadKey::Digit, '0'); }, true);
    // Disabling the button stops taps only. A "." from the keyboard goes through press() directly,
    // so numpadEdit() checks allowDecimal as well.
    key(
        3, 1, "NumpadKey_Dot", ".", digitColours, [this] { press(NumpadKey::Dot); }, o_.allowDecimal);
    key(
        3, 2, "NumpadKey_00", "00", digitColours, [this] { press(NumpadKey::DoubleZero); }, true);
    auto* submit = key(
        3, 3, "NumpadKey_Submit", "", primaryColours, [this] { press(NumpadKey::Submit); },
        static_cast<bool>(o_.onSubmit));
    auto* submitContent = new QVBoxLayout(submit);
    submitContent->setContentsMargins(0, 6, 0, 6);
    submitContent->setSpacing(0);
    auto* icon = new QLabel(submit);
    icon->setPixmap(PaintedIcon::pixmap(IconKind::Return, o_.fontSize, formpalette::kBackground));
    icon->setAlignment(Qt::AlignCenter);
    auto* caption = new QLabel("Aceptar", submit);
    caption->setAlignment(Qt::AlignCenter);
    caption->setObjectName("NumpadSubmitCaption");
    submitContent->addWidget(icon);
    submitContent->addWidget(caption);
    // Keys reach the focused widget of a window, not the pad: the pad sees them on their way.
    qApp->installEventFilter(this);
}

// Returning true consumes the key, false lets it travel on. The filter sees events of the whole
// application, so the cheap type test comes first.
bool PosNumpadWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !o_.controller) return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver || receiver->window() != window() || !isVisible() || !isEnabled()) return false;
    // Only where the key lands first (the window's focused widget, or the window itself when none has
    // the focus); the same key passing on to that widget's parents is not a second key.
    QWidget* focused = window()->focusWidget();
    if (receiver != (focused ? focused : window()) || takesText(receiver)) return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Example: the entry holds "12" when a run starts, and beforeRun_ copies it before the first
    // key is applied. If "7" and "5" get in before the burst is recognised, the entry reads
    // "1275"; burstStarts puts "12" back and consumes its own key untyped.
    switch (burst_.feed(key)) {
        case KeyBurst::Step::runStarts: beforeRun_ = o_.controller->text(); return pressTyped(key);
        case KeyBurst::Step::typed: return pressTyped(key);
        case KeyBurst::Step::burstStarts:
            // A scanned code is not an amount: what the burst typed so far goes.
            o_.controller->setText(beforeRun_);
            o_.controller->setCursorPosition(static_cast<int>(beforeRun_.size()));
            if (o_.onScanRefused)
                o_.onScanRefused();
            else
                tellScannedCodeRefused(this);
            return true;
        // The rest of the burst is swallowed, its last key included, so the focused widget does
        // not receive it either.
        case KeyBurst::Step::burst:
        case KeyBurst::Step::burstEnds: return true;
    }
    return false;
}

bool PosNumpadWidget::pressTyped(const QKeyEvent& e) {
    // Shift and keypad modifiers are not in the mask, so digits from a numeric keypad are
    // accepted, while Ctrl, Alt and Meta shortcuts stay with the window.
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (e.key() == Qt::Key_Backspace) {
        press(NumpadKey::Backspace);
        return true;
    }
    const QString text = e.text();
    // Keys without text, such as the arrows, must stop here, before front() is called on an empty
    // string.
    if (text.size() != 1) return false;
    const QChar c = text.front();
    if (c >= '0' && c <= '9') {
        press(NumpadKey::Digit, c);
        return true;
    }
    // A "." that numpadEdit() refuses is consumed all the same.
    if (c == '.') {
        press(NumpadKey::Dot);
        return true;
    }
    return false;
}

void PosNumpadWidget::setActionLabel(const QString& label) {
    o_.actionLabel = label;
    const QString text = actionText(label);
    // The shown text is compared, so an empty label and "Acción" count as equal. On a change the
    // size is worked out afresh from o_.fontSize, so a shrunk key grows back for a short word.
    if (action_->text() == text) return;
    action_->setText(text);
    keyFont(action_, actionFontSize(text, o_.fontSize));
}

void PosNumpadWidget::press(NumpadKey key, QChar digit) {
    // The command keys come before the controller test, so they work on a pad without an entry.
    // Their callbacks are tested because press() is public and can be called while the button is
    // disabled.
    if (key == NumpadKey::Action) {
        if (o_.onAction) o_.onAction();
        return;
    }
    if (key == NumpadKey::Submit) {
        if (o_.onSubmit) o_.onSubmit();
        return;
    }
    if (!o_.controller) return;
    if (auto next = numpadEdit(o_.controller->text(), key, o_.allowDecimal, digit)) {
        // setText() emits textChanged but not textEdited, so code that follows the amount has to
        // listen to the former.
        o_.controller->setText(*next);
        o_.controller->setCursorPosition(static_cast<int>(next->size()));
    }
}
