/*
 * Turns an icon kind into a vector drawing, on a widget or in a pixmap. Both ways end in
 * PaintedIcon::paint, which maps a 24 x 24 grid onto the target box, prepares the stroke in the
 * wanted colour and runs the function that drawingOf finds for the kind. The drawing functions
 * therefore work in grid units alone, and those that leave their colour argument unnamed depend on
 * the stroke prepared by paint.
 */
#include "components/painted_icon.h"

#include "components/icon_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

void drawBriefcase(QPainter& p, const QColor& c) {
    iconpens::fill(p, c);
    QPainterPath body;
    body.addRoundedRect(QRectF(2.5, 7, 19, 13), 2, 2);
    p.drawPath(body);
    iconpens::stroke(p, c);
    // The handle ends at y = 7.5, half a unit below the body's top edge at 7, so the two join.
    p.drawRoundedRect(QRectF(8.5, 3.5, 7, 4), 1, 1);
}

void drawBusiness(QPainter& p, const QColor& c) {
    iconpens::fill(p, c);
    p.drawRect(QRectF(3, 4, 10, 17));
    p.drawRect(QRectF(13, 9, 8, 12));
    p.setBrush(QColor(255, 255, 255, 200));
    // Columns at x = 5 and 9, rows from 6 to 16.5 in steps of 3.5: the last windows end at 18.5,
    // above the wall's foot at 21.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k) p.drawRect(QRectF(5 + k * 4, 6 + r * 3.5, 2, 2));
    for (int r = 0; r < 3; ++r) p.drawRect(QRectF(16, 11 + r * 3.2, 2, 2));
}

void drawPerson(QPainter& p, const QColor& c) {
    iconpens::fill(p, c);
    p.drawEllipse(QPointF(12, 8), 4, 4);
    QPainterPath torso;
    torso.moveTo(4, 20.5);
    torso.cubicTo(4, 14, 20, 14, 20, 20.5);
    torso.closeSubpath();
    p.drawPath(torso);
}

void drawArrowForward(QPainter& p, const QColor&) {
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    p.drawLine(QPointF(13, 6), QPointF(19, 12));
    p.drawLine(QPointF(13, 18), QPointF(19, 12));
}

void drawLockOpen(QPainter& p, const QColor& c) {
    iconpens::fill(p, c);
    p.drawRoundedRect(QRectF(4, 10.5, 16, 11), 2, 2);
    // The brush is cleared because drawPath would otherwise fill the open arc too.
    p.setBrush(Qt::NoBrush);
    QPen shackle(c, 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(shackle);
    QPainterPath arc;
    arc.moveTo(8, 10.5);
    arc.lineTo(8, 7);
    arc.arcTo(QRectF(8, 2.5, 8, 8), 180, -180);
    // The right leg stops at y = 6, well above the body's top at 10.5, which makes the lock look
    // open; drawLock carries it down to 10.5.
    arc.lineTo(16, 6);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(12, 15.5), 1.6, 1.6);
}

void drawLogout(QPainter& p, const QColor&) {
    p.drawLine(QPointF(10, 4), QPointF(4, 4));
    p.drawLine(QPointF(4, 4), QPointF(4, 20));
    p.drawLine(QPointF(4, 20), QPointF(10, 20));
    p.drawLine(QPointF(9, 12), QPointF(20, 12));
    p.drawLine(QPointF(16, 8), QPointF(20, 12));
    p.drawLine(QPointF(16, 16), QPointF(20, 12));
}

void drawLogin(QPainter& p, const QColor&) {
    p.drawLine(QPointF(14, 4), QPointF(20, 4));
    p.drawLine(QPointF(20, 4), QPointF(20, 20));
    p.drawLine(QPointF(20, 20), QPointF(14, 20));
    p.drawLine(QPointF(4, 12), QPointF(15, 12));
    p.drawLine(QPointF(11, 8), QPointF(15, 12));
    p.drawLine(QPointF(11, 16), QPointF(15, 12));
}

// A hash sign, two slanted strokes crossed by two level ones; the price-tag shape is in
// drawDiscount.
void drawTag(QPainter& p, const QColor&) {
    p.drawLine(QPointF(9.5, 4), QPointF(7.5, 20));
    p.drawLine(QPointF(16.5, 4), QPointF(14.5, 20));
    p.drawLine(QPointF(4.5, 9), QPointF(20, 9));
    p.drawLine(QPointF(4, 15), QPointF(19.5, 15));
}

void drawHeart(QPainter& p, const QColor& c) {
    iconpens::fill(p, c);
    QPainterPath heart;
    heart.moveTo(12, 21);
    heart.cubicTo(4, 15, 2, 11, 2, 8);
    heart.cubicTo(2, 4.5, 5, 3, 7, 3);
    heart.cubicTo(9.5, 3, 11, 4.5, 12, 6);
    heart.cubicTo(13, 4.5, 14.5, 3, 17, 3);
    heart.cubicTo(19, 3, 22, 4.5, 22, 8);
    heart.cubicTo(22, 11, 20, 15, 12, 21);
    p.drawPath(heart);
}

// Every painted icon's drawing: the forms' own, then the terminal's.
IconDraw drawingOf(IconKind kind) {
    // Built once, on first use, from both lists; a new kind needs an entry in one of them to be
    // drawn.
    static const std::vector<IconDrawing<IconKind>> table = [] {
        std::vector<IconDrawing<IconKind>> all = {
            {IconKind::Briefcase, drawBriefcase}, {IconKind::Business, drawBusiness},
            {IconKind::Person, drawPerson},       {IconKind::ArrowForward, drawArrowForward},
            {IconKind::LockOpen, drawLockOpen},   {IconKind::Logout, drawLogout},
            {IconKind::Login, drawLogin},         {IconKind::Tag, drawTag},
            {IconKind::Heart, drawHeart},
        };
        const auto& terminal = terminalIconDrawings();
        all.insert(all.end(), terminal.begin(), terminal.end());
        return all;
    }();
    return findDrawing(table, kind);
}

}  // namespace

PaintedIcon::PaintedIcon(IconKind kind, int size, QColor colour, QWidget* parent)
    : QWidget(parent), kind_(kind), colour_(colour) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintedIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), kind_, colour_);
}

QPixmap PaintedIcon::pixmap(IconKind kind, int size, QColor colour) {
    // Twice the pixels at a pixel ratio of 2 keep icons sharp on dense screens: size 24 gives 48 x
    // 48 pixels, while the painter still works in 24 units. The ratio has to be set before the
    // painter starts.
    QPixmap pm(size * 2, size * 2);
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(2.0);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size), kind, colour);
    return pm;
}

void PaintedIcon::paint(QPainter& p, const QRectF& box, IconKind kind, QColor c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Draw on a 24 x 24 grid scaled to the box.
    const qreal s = std::min(box.width(), box.height()) / 24.0;
    // The smaller side sets the scale and the drawing is centred: a 48 x 32 box gives s = 32 / 24
    // = 1.33 and an origin at (8, 0).
    p.translate(box.center() - QPointF(12 * s, 12 * s));
    p.scale(s, s);
    iconpens::stroke(p, c);
    // A kind whose lookup gives null leaves the box blank.
    if (const IconDraw draw = drawingOf(kind)) draw(p, c);
    p.restore();
}
