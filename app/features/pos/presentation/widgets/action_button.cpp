/*
 * Keeps the button's look and behaviour in one options struct, which the setters change and the
 * paint code reads back. Setters that affect presses or colours end in refresh(), which derives
 * the enabled state and cursor anew and schedules a repaint. While work runs, a child ring widget
 * covers the icon's place, and its mere existence is the busy flag.
 */
#include "features/pos/presentation/widgets/action_button.h"

#include "common/form_palette.h"
#include "viewkit/progress.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
const QColor& kGold = formpalette::kAmber500;
const QColor& kGreen = formpalette::kGreen600;
}  // namespace

ActionButton::ActionButton(ActionButtonOptions options, QWidget* parent)
    : QAbstractButton(parent), o_(std::move(options)) {
    // Painting takes the label from text(), so a later setText() changes what is drawn while
    // o_.label keeps the first value.
    setText(o_.label);
    setSizePolicy(o_.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The options are read at press time, so one connection serves every later setAction().
        // Calling an empty std::function would throw, hence the last test.
        if (!o_.isLocked && !busy_ && o_.onPressed) o_.onPressed();
    });
    refresh();
}

void ActionButton::setActive(bool on) {
    o_.isActive = on;
    refresh();
}
void ActionButton::setLocked(bool on) {
    o_.isLocked = on;
    refresh();
}
void ActionButton::setBusy(bool on) {
    // A repeated call must stop here: a second setBusy(true) would otherwise create another ring
    // and lose the pointer to the first.
    if (on == isBusy()) return;
    if (on) {
        busy_ = new viewkit::CircularProgressIndicator(18, foreground(), this);
        busy_->setObjectName("ActionButtonBusy");
        busy_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Same place as the icon of a one-line label: on a 96 by 64 button the ring's corner is at
        // 39, 15. resizeEvent() repeats this sum.
        busy_->setGeometry(width() / 2 - 9, height() / 2 - 17, 18, 18);
        busy_->show();
    } else {
        delete busy_;
        busy_ = nullptr;
    }
    refresh();
}

void ActionButton::resizeEvent(QResizeEvent* e) {
    QAbstractButton::resizeEvent(e);
    if (busy_) busy_->setGeometry(width() / 2 - 9, height() / 2 - 17, 18, 18);
}

void ActionButton::setIcon(IconKind icon) {
    o_.icon = icon;
    update();
}
void ActionButton::setAction(std::function<void()> onPressed) {
    o_.onPressed = std::move(onPressed);
    refresh();
}

void ActionButton::refresh() {
    setEnabled(!o_.isLocked && !busy_ && static_cast<bool>(o_.onPressed));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QColor ActionButton::background() const {
    return o_.isActive ? o_.activeColor.value_or(kGreen) : o_.inactiveColor.value_or(kGold);
}
QColor ActionButton::foreground() const {
    return o_.isActive ? o_.activeTextColor.value_or(Qt::white) : o_.inactiveTextColor.value_or(Qt::black);
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so ground, icon, lock and label all fade together.
    if (o_.isLocked) p.setOpacity(0.5);
    QColor ground = background();
    if (isDown()) ground = ground.darker(112);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const QColor fg = foreground();
    const QFont f = labelFont();
    const QStringList lines = shownLines();
    // A label of several lines lifts the icon and itself by half a line for each line past the first.
    const double lift = std::max<qsizetype>(0, lines.size() - 1) * QFontMetrics(f).height() / 2.0;
    const int iconSize = 18;
    // At height 64 a single line puts the icon at 15 to 33 and the text at 36. Two lines of 14
    // pixels give a lift of 7: the icon starts at 8 and the lines at 29 and 43.
    const QRectF iconBox(width() / 2.0 - iconSize / 2.0, height() / 2.0 - 17 - lift, iconSize, iconSize);
    if (!busy_) PaintedIcon::paint(p, iconBox, o_.icon, fg);
    if (o_.isLocked)
        PaintedIcon::paint(p, QRectF(iconBox.right() - 2, iconBox.bottom() - 8, 11, 11), IconKind::Lock, fg);
    p.setFont(f);
    p.setPen(fg);
    const double lineHeight = QFontMetrics(f).height();
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(2, height() / 2.0 + 4 - lift + i * lineHeight, width() - 4, lineHeight),
                   Qt::AlignHCenter | Qt::AlignTop, lines[i]);
}

QFont ActionButton::labelFont() const {
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

QStringList ActionButton::shownLines() const { return labelLines(QFontMetrics(labelFont()), text(), width() - 4); }

QStringList ActionButton::labelLines(const QFontMetrics& metrics, const QString& label, int width) {
    // Too wide for one line: break between words (at most three lines), cut with "…" only a word wider
    // than the button.
    constexpr int kMaxLines = 3;
    const QStringList words = label.split(' ', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& word : words) {
        const QString joined = out.isEmpty() ? word : out.back() + ' ' + word;
        // Once three lines exist, the remaining words join the last one even past the width, and
        // the eliding below shortens it.
        if (!out.isEmpty() && (metrics.horizontalAdvance(joined) <= width || out.size() == kMaxLines))
            out.back() = joined;
        else
            out << word;
    }
    for (QString& line : out) line = metrics.elidedText(line, Qt::ElideRight, width);
    return out;
}
