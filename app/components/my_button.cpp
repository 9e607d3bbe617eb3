/*
 * Paints a rounded gold gradient button and runs the given action on a click. The drawn shape and
 * the area that takes clicks both come from buttonRect, so the side margins are dead space. Key
 * events go straight to QWidget's handlers, past QAbstractButton's, which would press the button
 * on Space. Hover is tracked by hand and only changes the painting.
 */
#include "components/my_button.h"

#include "common/form_palette.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kSideMargin = 25;
constexpr int kHeight = 52;
}  // namespace

MyButton::MyButton(std::function<void()> onTap, const QString& label, QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)) {
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button without an action does nothing here.
        if (onTap_) onTap_();
    });
}

QSize MyButton::sizeHint() const { return {320, kHeight}; }
// At the least width of 120 the two margins leave 70 pixels of button.
QSize MyButton::minimumSizeHint() const { return {120, kHeight}; }

QRect MyButton::buttonRect() const { return rect().adjusted(kSideMargin, 0, -kSideMargin, 0); }

bool MyButton::hitButton(const QPoint& pos) const { return buttonRect().contains(pos); }

// Keys never press it: only a click or a tap runs the action.
void MyButton::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }
void MyButton::keyReleaseEvent(QKeyEvent* e) { QWidget::keyReleaseEvent(e); }

void MyButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}
void MyButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void MyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the path's edges on pixel centres.
    const QRectF r = QRectF(buttonRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    QColor from = formpalette::kGold, to = formpalette::kGoldDeep;
    // Being pressed wins over hover: darker(110) divides the brightness of both colours by 1.1,
    // while hover lifts the first colour alone by 6 %.
    if (isDown()) {
        from = from.darker(110);
        to = to.darker(110);
    } else if (hovered_) {
        from = from.lighter(106);
    }
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    p.fillPath(path, g);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        p.drawPath(path);
    }
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(formpalette::kOnGold);
    p.drawText(r, Qt::AlignCenter, text());
}
