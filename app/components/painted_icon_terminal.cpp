// The terminal's line icons: the dashboard, the side menus, the sales screen and the contact picker.
// Drawn on a 24 x 24 grid with a 2-unit pen, filled where a solid shape reads better at small sizes.

#include "components/icon_drawing.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using iconpens::fill;
using iconpens::stroke;

// Leaves the dark keyhole brush set, so a caller has to choose its pen and brush again before
// drawing on, as drawLock does with stroke.
void padlockBody(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawRoundedRect(QRectF(4, 10.5, 16, 11), 2, 2);
    // Black at alpha 90 of 255, about 35 percent, darkens the icon's own colour, so the detail
    // needs no second colour. The other dark details in these icons work the same way.
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(12, 15.5), 1.6, 1.6);
}

// One outline holds roof, walls and doorway: the eaves reach x = 2 and 22, the walls stand at 5
// and 19, and the notch from 9.5 to 14.5 leaves the door open to the background.
void drawHome(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath roof;
    roof.moveTo(12, 3);
    roof.lineTo(22, 12);
    roof.lineTo(19, 12);
    roof.lineTo(19, 21);
    roof.lineTo(14.5, 21);
    roof.lineTo(14.5, 15);
    roof.lineTo(9.5, 15);
    roof.lineTo(9.5, 21);
    roof.lineTo(5, 21);
    roof.lineTo(5, 12);
    roof.lineTo(2, 12);
    roof.closeSubpath();
    p.drawPath(roof);
}

void drawStore(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath awning;
    awning.moveTo(3, 9);
    awning.lineTo(5, 3.5);
    awning.lineTo(19, 3.5);
    awning.lineTo(21, 9);
    awning.closeSubpath();
    p.drawPath(awning);
    p.drawRect(QRectF(4.5, 11, 15, 9.5));
    p.setBrush(QColor(0, 0, 0, 110));
    // The door runs down to 20.5, the wall's bottom edge (11 + 9.5); the window beside it stops at
    // 17.
    p.drawRect(QRectF(7, 13.5, 4, 7));
    p.drawRect(QRectF(13, 13.5, 4, 3.5));
}

void drawPointOfSale(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawRoundedRect(QRectF(5, 2.5, 14, 6), 1, 1);
    p.drawRect(QRectF(11, 8.5, 2, 3));
    p.drawRoundedRect(QRectF(3, 11.5, 18, 10), 1.5, 1.5);
    p.setBrush(QColor(0, 0, 0, 110));
    // Keys start at x = 5.5, 9, 12.5 and 16 and at y = 13.5 and 16.5; the last ends at (18, 18.1),
    // inside the base, which reaches (21, 21.5).
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) p.drawRect(QRectF(5.5 + k * 3.5, 13.5 + r * 3, 2, 1.6));
    p.drawRect(QRectF(7, 4.5, 10, 2));
}

void drawKiosk(QPainter& p, const QColor& c) {
    stroke(p, c);
    p.drawRoundedRect(QRectF(6, 2.5, 12, 13), 1.5, 1.5);
    p.drawLine(QPointF(12, 15.5), QPointF(12, 20));
    p.drawLine(QPointF(7, 21), QPointF(17, 21));
    // The frame has to be drawn before this switch to solid shapes, or it would be filled and
    // swallow the screen.
    fill(p, c);
    p.drawRect(QRectF(8.5, 5, 7, 6));
}

void drawSettings(QPainter& p, const QColor& c) {
    fill(p, c);
    // Each tooth is drawn above the centre in a frame turned by i * 45 degrees, so i = 2 points
    // right. Without save and restore the shifts and turns would add up from tooth to tooth.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(i * 45);
        p.drawRoundedRect(QRectF(-2, -10.5, 4, 5), 1, 1);
        p.restore();
    }
    // The disc's radius of 7 covers the inner ends of the teeth, which reach in to 5.5, so no gap
    // shows.
    p.drawEllipse(QPointF(12, 12), 7, 7);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void drawMenu(QPainter& p, const QColor& c) {
    stroke(p, c, 2.4);
    for (qreal y : {6.0, 12.0, 18.0}) p.drawLine(QPointF(4, y), QPointF(20, y));
}

void drawInfo(QPainter& p, const QColor& c) {
    stroke(p, c);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    fill(p, c);
    p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
}

void drawRocket(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath body;
    body.moveTo(12, 2);
    body.cubicTo(16.5, 5, 17, 10, 15.5, 16);
    body.lineTo(8.5, 16);
    body.cubicTo(7, 10, 7.5, 5, 12, 2);
    body.closeSubpath();
    p.drawPath(body);
    // The fins start inside the hull's bulge and so join it without a seam. They need a path apart
    // from the hull's: under the default odd-even fill, overlapping areas of one path would be
    // left empty.
    QPainterPath fins;
    fins.moveTo(8.5, 11.5);
    fins.lineTo(5, 15.5);
    fins.lineTo(5, 19);
    fins.lineTo(8.8, 16.5);
    fins.closeSubpath();
    fins.moveTo(15.5, 11.5);
    fins.lineTo(19, 15.5);
    fins.lineTo(19, 19);
    fins.lineTo(15.2, 16.5);
    fins.closeSubpath();
    p.drawPath(fins);
    p.drawRect(QRectF(10, 17, 4, 2.5));
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(QPointF(12, 8.5), 2, 2);
}

void drawList(QPainter& p, const QColor& c) {
    fill(p, c);
    for (qreal y : {6.0, 12.0, 18.0}) {
        p.drawEllipse(QPointF(5, y), 1.7, 1.7);
        // The bar is 2.2 high and starts 1.1 above y, which centres it on its bullet.
        p.drawRoundedRect(QRectF(9, y - 1.1, 12, 2.2), 1, 1);
    }
}

void drawClock(QPainter& p, const QColor& c) {
    stroke(p, c);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    // The long hand points straight up and the short one to the lower right, close to four
    // o'clock.
    p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

void drawDiscount(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath tag;
    tag.moveTo(3, 3);
    tag.lineTo(12, 3);
    tag.lineTo(21, 12);
    tag.lineTo(12, 21);
    tag.lineTo(3, 12);
    tag.closeSubpath();
    p.drawPath(tag);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawEllipse(QPointF(7.5, 7.5), 1.8, 1.8);
    // The slash is a line, so it needs the dark tone as a pen, while the hole above used it as a
    // brush.
    stroke(p, QColor(0, 0, 0, 120), 1.6);
    p.drawLine(QPointF(10, 15), QPointF(15, 10));
}

void drawBell(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath bell;
    bell.moveTo(4, 18);
    bell.lineTo(6, 15.5);
    bell.lineTo(6, 10.5);
    bell.cubicTo(6, 6.5, 8.5, 4, 12, 4);
    bell.cubicTo(15.5, 4, 18, 6.5, 18, 10.5);
    bell.lineTo(18, 15.5);
    bell.lineTo(20, 18);
    bell.closeSubpath();
    p.drawPath(bell);
    // The clapper's top touches the bell's lower edge at 18, and the knob below overlaps the crown
    // at 4, so all three parts read as one shape.
    p.drawEllipse(QPointF(12, 20), 2, 2);
    p.drawEllipse(QPointF(12, 3.5), 1.3, 1.3);
}

void drawFastFood(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath bun;
    bun.moveTo(3, 11);
    // A curve with both control points at y = 5 rises three quarters of the way to them: the bun's
    // top is at 11 - 0.75 * 6 = 6.5.
    bun.cubicTo(3, 5, 21, 5, 21, 11);
    bun.closeSubpath();
    p.drawPath(bun);
    p.drawRoundedRect(QRectF(2.5, 12.5, 19, 2.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(3, 16.5, 18, 4), 2, 2);
}

void drawRefresh(QPainter& p, const QColor& c) {
    stroke(p, c, 2.2);
    QPainterPath arc;
    // arcMoveTo is needed because arcTo draws a line from the current point, which is (0, 0) in a
    // new path. Angles run counter-clockwise from three o'clock, so 60 to 340 degrees leaves a gap
    // of 80 at the right.
    arc.arcMoveTo(QRectF(4, 4, 16, 16), 60);
    arc.arcTo(QRectF(4, 4, 16, 16), 60, 280);
    p.drawPath(arc);
    fill(p, c);
    QPainterPath head;
    // The triangle surrounds the arc's starting point, about (16, 5.1), so the arrow head sits on
    // the line's end.
    head.moveTo(13, 2.5);
    head.lineTo(19.5, 4.5);
    head.lineTo(14.5, 9);
    head.closeSubpath();
    p.drawPath(head);
}

void drawCar(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath body;
    body.moveTo(3, 17);
    body.lineTo(3, 12);
    body.lineTo(6, 6.5);
    body.lineTo(18, 6.5);
    body.lineTo(21, 12);
    body.lineTo(21, 17);
    body.closeSubpath();
    p.drawPath(body);
    // The wheels are blocks hanging below the body's edge at 17; the dots at y = 14 further down
    // are details on the body itself.
    p.drawRect(QRectF(4.5, 17, 3, 3));
    p.drawRect(QRectF(16.5, 17, 3, 3));
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRect(QRectF(7, 8.5, 10, 3));
    p.drawEllipse(QPointF(7, 14), 1.5, 1.5);
    p.drawEllipse(QPointF(17, 14), 1.5, 1.5);
}

void drawLock(QPainter& p, const QColor& c) {
    padlockBody(p, c);
    stroke(p, c, 2.2);
    QPainterPath arc;
    arc.moveTo(8, 10.5);
    arc.lineTo(8, 7);
    // The half circle starts at (8, 7), where the left leg ends, and its negative sweep runs
    // clockwise over the top to (16, 7). A positive one would bend down into the body.
    arc.arcTo(QRectF(8, 3, 8, 8), 180, -180);
    arc.lineTo(16, 10.5);
    p.drawPath(arc);
}

void drawDinner(QPainter& p, const QColor& c) {
    stroke(p, c);
    p.drawEllipse(QPointF(12, 12.5), 6.5, 6.5);
    p.drawLine(QPointF(3, 4), QPointF(3, 20));
    p.drawLine(QPointF(21, 4), QPointF(21, 20));
    // drawArc counts in sixteenths of a degree, unlike arcTo, which takes whole degrees. This is
    // the lower half of the box, a cup crossing the left upright with its lowest point at (3,
    // 10.5).
    p.drawArc(QRectF(1.5, 3.5, 3, 7), 180 * 16, 180 * 16);
}

void drawMoney(QPainter& p, const QColor& c) {
    stroke(p, c);
    p.drawRoundedRect(QRectF(2, 6, 20, 12), 1.5, 1.5);
    p.drawEllipse(QPointF(12, 12), 3, 3);
    fill(p, c);
    p.drawEllipse(QPointF(5.5, 12), 1, 1);
    p.drawEllipse(QPointF(18.5, 12), 1, 1);
}

void drawDelivery(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawRect(QRectF(2, 6, 12, 10));
    QPainterPath cab;
    // The cab begins at x = 14, the load's right edge (2 + 12), so the two meet.
    cab.moveTo(14, 9);
    cab.lineTo(18.5, 9);
    cab.lineTo(22, 12.5);
    cab.lineTo(22, 16);
    cab.lineTo(14, 16);
    cab.closeSubpath();
    p.drawPath(cab);
    p.drawEllipse(QPointF(6.5, 18), 2.2, 2.2);
    p.drawEllipse(QPointF(17.5, 18), 2.2, 2.2);
}

// The figure of drawPerson moved left, with its head at x = 9 instead of 12, to make room for the
// plus sign at the upper right.
void drawPersonAdd(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawEllipse(QPointF(9, 8), 3.8, 3.8);
    QPainterPath torso;
    torso.moveTo(2, 20.5);
    torso.cubicTo(2, 14, 16, 14, 16, 20.5);
    torso.closeSubpath();
    p.drawPath(torso);
    stroke(p, c, 2.2);
    p.drawLine(QPointF(19, 6), QPointF(19, 12));
    p.drawLine(QPointF(16, 9), QPointF(22, 9));
}

void drawTrash(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawRect(QRectF(6, 7.5, 12, 13.5));
    p.drawRoundedRect(QRectF(4, 4.5, 16, 2), 1, 1);
    p.drawRect(QRectF(9.5, 2.5, 5, 2));
    // The grooves run from y = 10 to 19, within the can's 7.5 to 21.
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRect(QRectF(9, 10, 1.5, 9));
    p.drawRect(QRectF(13.5, 10, 1.5, 9));
}

void drawAdd(QPainter& p, const QColor& c) {
    stroke(p, c, 2.6);
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

// The same bar and pen width as the level stroke of drawAdd, so that plus and minus match side by
// side.
void drawRemove(QPainter& p, const QColor& c) {
    stroke(p, c, 2.6);
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void drawPhone(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath phone;
    phone.moveTo(6, 3);
    phone.lineTo(9.5, 3);
    phone.lineTo(10.5, 8);
    phone.lineTo(8.5, 10);
    phone.cubicTo(9.5, 12.5, 11.5, 14.5, 14, 15.5);
    phone.lineTo(16, 13.5);
    phone.lineTo(21, 14.5);
    phone.lineTo(21, 18);
    phone.cubicTo(21, 19.8, 19.8, 21, 18, 21);
    phone.cubicTo(10, 20, 4, 14, 3, 6);
    phone.cubicTo(3, 4.2, 4.2, 3, 6, 3);
    phone.closeSubpath();
    p.drawPath(phone);
}

void drawMail(QPainter& p, const QColor& c) {
    stroke(p, c);
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 1.5, 1.5);
    p.drawLine(QPointF(3, 6), QPointF(12, 13));
    p.drawLine(QPointF(21, 6), QPointF(12, 13));
}

void drawVerified(QPainter& p, const QColor& c) {
    fill(p, c);
    QPainterPath badge;
    // Sixteen points, 22.5 degrees apart, alternate between radius 10 and 8.2 and give a badge
    // with eight tips: i = 0 is the tip at (22, 12), i = 1 the first notch.
    for (int i = 0; i < 16; ++i) {
        const qreal r = (i % 2 == 0) ? 10.0 : 8.2;
        const qreal a = i * 3.14159265 / 8;
        const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
        if (i == 0)
            badge.moveTo(pt);
        else
            badge.lineTo(pt);
    }
    badge.closeSubpath();
    p.drawPath(badge);
    // The tick is white whatever the icon's colour, so the badge needs a colour that white stands
    // out from.
    stroke(p, Qt::white, 2.2);
    p.drawLine(QPointF(8, 12.5), QPointF(11, 15.5));
    p.drawLine(QPointF(11, 15.5), QPointF(16.5, 9));
}

void drawSearch(QPainter& p, const QColor& c) {
    stroke(p, c, 2.4);
    p.drawEllipse(QPointF(10, 10), 6, 6);
    // On the diagonal the lens ends at 10 + 6 * 0.707 = 14.24, so a handle starting at 14.5
    // touches its rim.
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
}

void drawPeople(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawEllipse(QPointF(8.5, 8), 3.3, 3.3);
    p.drawEllipse(QPointF(16, 8.5), 2.8, 2.8);
    QPainterPath a;
    a.moveTo(2, 19.5);
    a.cubicTo(2, 13.5, 15, 13.5, 15, 19.5);
    a.closeSubpath();
    p.drawPath(a);
    QPainterPath b;
    b.moveTo(14, 14);
    b.cubicTo(17, 12.5, 22, 14, 22, 19.5);
    b.lineTo(16.5, 19.5);
    // The closing edge slants from (16.5, 19.5) up to (14, 14), clear of the front figure's
    // shoulder, which ends at x = 15, so the two people stay apart.
    b.closeSubpath();
    p.drawPath(b);
}

void drawBackspace(QPainter& p, const QColor& c) {
    stroke(p, c);
    QPainterPath key;
    key.moveTo(8, 5);
    key.lineTo(21, 5);
    key.lineTo(21, 19);
    key.lineTo(8, 19);
    key.lineTo(2.5, 12);
    key.closeSubpath();
    p.drawPath(key);
    // The cross is centred at (14, 12), in the key's square part rather than its pointed end.
    p.drawLine(QPointF(11, 9), QPointF(17, 15));
    p.drawLine(QPointF(17, 9), QPointF(11, 15));
}

void drawReturn(QPainter& p, const QColor& c) {
    stroke(p, c, 2.2);
    p.drawLine(QPointF(19, 5), QPointF(19, 14));
    p.drawLine(QPointF(19, 14), QPointF(5, 14));
    p.drawLine(QPointF(5, 14), QPointF(9.5, 9.5));
    p.drawLine(QPointF(5, 14), QPointF(9.5, 18.5));
}

void drawErrorMark(QPainter& p, const QColor& c) {
    fill(p, c);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10.8, 6, 2.4, 8), 1, 1);
    p.drawEllipse(QPointF(12, 17), 1.4, 1.4);
}

// The mirror image of drawArrowForward about x = 12, with its own pen width of 2.2.
void drawBack(QPainter& p, const QColor& c) {
    stroke(p, c, 2.2);
    p.drawLine(QPointF(19, 12), QPointF(5, 12));
    p.drawLine(QPointF(11, 6), QPointF(5, 12));
    p.drawLine(QPointF(11, 18), QPointF(5, 12));
}

}  // namespace

// Stands outside the unnamed namespace, unlike the other drawings here, so code in other files can
// call it too.
void drawCloseCross(QPainter& p, const QColor& c) {
    iconpens::stroke(p, c, 2.4);
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

// The table is built on the first call, so drawingOf can copy it while building its own, whatever
// the order in which files are initialised. A new drawing in this file is found only once it is
// listed here under its kind.
const std::vector<IconDrawing<IconKind>>& terminalIconDrawings() {
    static const std::vector<IconDrawing<IconKind>> table = {
        {IconKind::Home, drawHome},
        {IconKind::Store, drawStore},
        {IconKind::PointOfSale, drawPointOfSale},
        {IconKind::Kiosk, drawKiosk},
        {IconKind::Settings, drawSettings},
        {IconKind::Menu, drawMenu},
        {IconKind::Info, drawInfo},
        {IconKind::Rocket, drawRocket},
        {IconKind::List, drawList},
        {IconKind::Clock, drawClock},
        {IconKind::Discount, drawDiscount},
        {IconKind::Bell, drawBell},
        {IconKind::FastFood, drawFastFood},
        {IconKind::Refresh, drawRefresh},
        {IconKind::Car, drawCar},
        {IconKind::Lock, drawLock},
        {IconKind::Dinner, drawDinner},
        {IconKind::Money, drawMoney},
        {IconKind::Delivery, drawDelivery},
        {IconKind::PersonAdd, drawPersonAdd},
        {IconKind::Trash, drawTrash},
        {IconKind::Close, drawCloseCross},
        {IconKind::Add, drawAdd},
        {IconKind::Remove, drawRemove},
        {IconKind::Phone, drawPhone},
        {IconKind::Mail, drawMail},
        {IconKind::Verified, drawVerified},
        {IconKind::Search, drawSearch},
        {IconKind::People, drawPeople},
        {IconKind::Backspace, drawBackspace},
        {IconKind::Return, drawReturn},
        {IconKind::ErrorMark, drawErrorMark},
        {IconKind::Back, drawBack},
    };
    return table;
}
