/*
 * Paints one rounded chip by hand from the Options it was given and reports a tap through onTap.
 * The "+" button is its only child widget, made in the constructor for a selected chip with an add
 * action. The options do not change afterwards, so a new look needs a new card. sizeHint() and
 * paintEvent() use the same font and margins and must be changed together, or the text is cut at
 * its natural width.
 */
#include "features/pos/presentation/options/supply_select_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
constexpr int kHeight = 44;
constexpr int kAddSize = 32;
}  // namespace

SupplySelectCard::SupplySelectCard(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
    setObjectName("SupplySelectCard");
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    // The tooltip carries the whole label, since a long one is elided when painted.
    setToolTip(o_.label);
    if (o_.isSelected && o_.onAdd) {
        add_ = new QToolButton(this);
        add_->setObjectName("SupplyAddButton");
        add_->setText("+");
        add_->setToolTip(o_.addTooltip.value_or(QString()));
        add_->setFixedSize(kAddSize, kAddSize);
        // The rest of its look is in the style sheet; the accent is the caller's, any colour, which no rule can name.
        add_->setStyleSheet(QString("QToolButton { background: %1; }").arg(o_.color.name()));
        // The button handles its own left click, so adding one does not also run the card's onTap.
        connect(add_, &QToolButton::clicked, this, [this] {
            if (o_.onAdd) o_.onAdd();
        });
    }
}

// "Queso" with quantity 3 becomes "Queso  x3"; no quantity, 0 or 1 leaves the label as it is.
QString SupplySelectCard::shownText() const {
    QString t = o_.label;
    if (o_.isSelected && o_.onAdd && o_.quantity && *o_.quantity > 1) t += QString("  x%1").arg(*o_.quantity);
    return t;
}

QSize SupplySelectCard::sizeHint() const {
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(o_.isSelected ? QFont::DemiBold : QFont::Normal);
    const int text = QFontMetrics(f).horizontalAdvance(shownText());
    const int check = o_.isSelected ? 24 : 0;
    const int right = add_ ? 4 + kAddSize + 4 : 12;
    // A selected chip with a "+" button and 100 pixels of text asks for 12 + 24 + 100 + 40 + 4 =
    // 180. Above 360 the width is capped and the text elided.
    return {std::min(360, 12 + check + text + right + 4), kHeight};
}

void SupplySelectCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so this inset of 1 keeps the 2 pixel border inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, 20, 20);
    QColor accent = o_.color;
    if (o_.isSelected) {
        QColor fill = accent;
        fill.setAlphaF(0.20);
        p.fillPath(path, fill);
        QColor border = accent;
        border.setAlphaF(0.80);
        p.setPen(QPen(border, 2));
    } else {
        p.fillPath(path, QColor(255, 255, 255, 26));
        p.setPen(QPen(QColor(255, 255, 255, 77), 1));
    }
    p.drawPath(path);

    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(o_.isSelected ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    int x = 12;
    if (o_.isSelected) {
        // A check mark in a circle.
        const QRectF c(x, (height() - 18) / 2.0, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(c);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        tick << QPointF(c.left() + 4.5, c.center().y()) << QPointF(c.left() + 8, c.bottom() - 5)
             << QPointF(c.right() - 4, c.top() + 5);
        p.drawPolyline(tick);
        x += 24;
    }
    const int right = add_ ? 4 + kAddSize + 4 : 12;
    QColor text = o_.isSelected ? accent.lighter(140) : QColor(255, 255, 255, 179);
    p.setPen(text);
    const QRect textRect(x, 0, width() - x - right, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(shownText(), Qt::ElideRight, textRect.width()));
    // Placed on each paint because the right edge moves with the width; vertically it sits (44 -
    // 32) / 2 = 6 pixels down.
    if (add_) add_->move(width() - 4 - kAddSize, (height() - kAddSize) / 2);
}

void SupplySelectCard::mouseReleaseEvent(QMouseEvent* e) {
    // A press dragged off the chip and released outside does nothing. The base handler runs after
    // onTap, so an action that discards this card must use deleteLater() rather than delete it
    // directly.
    if (rect().contains(e->position().toPoint()) && o_.onTap) o_.onTap();
    QWidget::mouseReleaseEvent(e);
}
