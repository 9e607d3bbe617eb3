/*
 * Paints line icons into pixmaps and icons. lineIcon calls linePixmap, which prepares a
 * transparent, scaled painter; draw then sets the default pen and runs the function that
 * lineDrawings holds for the kind. The drawing functions use 24 x 24 grid coordinates and start
 * with a 2-unit round pen in the colour and no brush. They may change pen and brush without
 * restoring them, because each pixmap has its own painter.
 */
#include "components/line_icons.h"

#include "common/form_palette.h"
#include "components/icon_drawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

using iconpens::fill;
using iconpens::stroke;

void drawClock(QPainter& p, const QColor&) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 7), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
}

// The one-unit lines are keys: the round caps add a unit at each end, making them three units
// long.
void drawPointOfSale(QPainter& p, const QColor&) {
    p.drawRoundedRect(QRectF(4, 11, 16, 10), 1.5, 1.5);
    p.drawRect(QRectF(6, 3, 9, 5));
    p.drawLine(QPointF(10, 8), QPointF(10, 11));
    p.drawLine(QPointF(8, 15), QPointF(9, 15));
    p.drawLine(QPointF(12, 15), QPointF(13, 15));
    p.drawLine(QPointF(8, 18), QPointF(16, 18));
}

// Replaces the default pen with a heavier one, as the tick stands alone without a circle.
void drawCheck(QPainter& p, const QColor& c) {
    stroke(p, c, 2.6);
    p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
}

void drawCheckCircle(QPainter& p, const QColor&) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
}

void drawCancel(QPainter& p, const QColor&) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(9, 9), QPointF(15, 15));
    p.drawLine(QPointF(15, 9), QPointF(9, 15));
}

// With no brush set, the line at y = 16 stays visible through both wheels.
void drawTruck(QPainter& p, const QColor&) {
    p.drawRect(QRectF(2, 6, 12, 10));
    p.drawPolyline(QPolygonF({QPointF(14, 9), QPointF(18.5, 9), QPointF(22, 13), QPointF(22, 16), QPointF(14, 16)}));
    p.drawEllipse(QRectF(4.5, 15.5, 4, 4));
    p.drawEllipse(QRectF(15.5, 15.5, 4, 4));
}

void drawBag(QPainter& p, const QColor&) {
    p.drawRoundedRect(QRectF(4, 8, 16, 13), 2, 2);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Start 0
    // and span 180 * 16 give the upper half of the ellipse: a handle whose ends, at y = 7.5, meet
    // the bag's top edge.
    p.drawArc(QRectF(8, 3, 8, 9), 0, 180 * 16);
}

void drawRestaurant(QPainter& p, const QColor&) {
    p.drawLine(QPointF(7, 3), QPointF(7, 21));
    p.drawLine(QPointF(4.5, 3), QPointF(4.5, 8));
    p.drawLine(QPointF(9.5, 3), QPointF(9.5, 8));
    // Starting at 180 degrees gives the lower half instead. Its ends lie at y = 8, exactly where
    // the outer tines at x = 4.5 and 9.5 stop.
    p.drawArc(QRectF(4.5, 5, 5, 6), 180 * 16, 180 * 16);
    p.drawLine(QPointF(17, 13), QPointF(17, 21));
    p.drawPath([] {
        QPainterPath path;
        path.moveTo(17, 13);
        path.lineTo(14, 13);
        path.cubicTo(14, 7, 15, 3, 19, 3);
        path.lineTo(19, 13);
        path.lineTo(17, 13);
        return path;
    }());
}

void drawKitchen(QPainter& p, const QColor&) {
    p.drawRoundedRect(QRectF(4, 10, 16, 10), 2, 2);
    p.drawLine(QPointF(2, 10), QPointF(22, 10));
    p.drawLine(QPointF(9, 4), QPointF(9, 7));
    p.drawLine(QPointF(12, 3), QPointF(12, 7));
    p.drawLine(QPointF(15, 4), QPointF(15, 7));
}

void drawCreditCard(QPainter& p, const QColor&) {
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
    p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
    p.drawLine(QPointF(6, 15), QPointF(10, 15));
}

void drawPersonAdd(QPainter& p, const QColor&) {
    p.drawEllipse(QRectF(5, 3.5, 8, 8));
    // Only the upper half of the ellipse is drawn, from y = 19.5 up to 13.5, as shoulders under
    // the head.
    p.drawArc(QRectF(2, 13.5, 14, 12), 0, 180 * 16);
    p.drawLine(QPointF(19, 7), QPointF(19, 13));
    p.drawLine(QPointF(16, 10), QPointF(22, 10));
}

// A till slip, filled (white lines) or outlined.
void receipt(QPainter& p, const QColor& c, bool filled) {
    QPainterPath path;
    path.moveTo(5, 2.5);
    path.lineTo(19, 2.5);
    path.lineTo(19, 21.5);
    path.lineTo(16.5, 20);
    path.lineTo(14, 21.5);
    path.lineTo(12, 20);
    path.lineTo(10, 21.5);
    path.lineTo(7.5, 20);
    path.lineTo(5, 21.5);
    path.closeSubpath();
    // The filled slip needs white lines to show on its body, and the pen may change only after the
    // outline is drawn. In the other case the brush is still empty and the pen still has the
    // icon's colour, so both outline and lines use it.
    if (filled) {
        p.setBrush(c);
        p.drawPath(path);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    } else {
        p.drawPath(path);
    }
    p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
    p.drawLine(QPointF(8.5, 16), QPointF(13, 16));
}

void drawReceipt(QPainter& p, const QColor& c) { receipt(p, c, true); }
void drawReceiptOutline(QPainter& p, const QColor& c) { receipt(p, c, false); }

void drawPrinter(QPainter& p, const QColor&) {
    p.drawRect(QRectF(7, 3, 10, 5));
    p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
    // The sheet starts inside the body, at y = 13, and reaches 21, four units below the body's
    // edge.
    p.drawRect(QRectF(7, 13, 10, 8));
}

void drawArrowDown(QPainter& p, const QColor&) {
    p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
}

// The same chevron as drawArrowDown, mirrored about y = 12: 9 and 15 change places.
void drawArrowUp(QPainter& p, const QColor&) {
    p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
}

void drawImageMissing(QPainter& p, const QColor&) {
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(14, 16), QPointF(17, 13), QPointF(21, 17)}));
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void drawVerified(QPainter& p, const QColor& c) {
    // fill drops the pen and stroke drops the brush, so the order matters: first a solid disc,
    // then a white tick over it.
    fill(p, c);
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    stroke(p, Qt::white, 2.2);
    p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 9)}));
}

void drawMail(QPainter& p, const QColor&) {
    p.drawRoundedRect(QRectF(3, 5, 18, 14), 1.5, 1.5);
    p.drawPolyline(QPolygonF({QPointF(3.5, 6), QPointF(12, 13), QPointF(20.5, 6)}));
}

void drawBuilding(QPainter& p, const QColor&) {
    p.drawRect(QRectF(4, 3, 11, 18));
    p.drawRect(QRectF(15, 9, 5, 12));
    // A point drawn with the round pen becomes a dot as wide as the pen, so this gives six windows
    // two units across.
    for (double y : {7.0, 11.0, 15.0}) {
        p.drawPoint(QPointF(7.5, y));
        p.drawPoint(QPointF(11.5, y));
    }
}

void drawSearch(QPainter& p, const QColor&) {
    p.drawEllipse(QRectF(4, 4, 12, 12));
    // The handle begins at the rim: centre 10, radius 6, and on the diagonal 10 + 6 * 0.707 is
    // about 14.2.
    p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
}

void drawInfo(QPainter& p, const QColor&) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    p.drawPoint(QPointF(12, 7.5));
}

void drawError(QPainter& p, const QColor&) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 7), QPointF(12, 13));
    p.drawPoint(QPointF(12, 16.5));
}

// Built on first use and kept for the program's life, so the returned reference stays valid. A new
// LineIcon needs a row here to be drawn.
const std::vector<IconDrawing<LineIcon>>& lineDrawings() {
    static const std::vector<IconDrawing<LineIcon>> table = {
        {LineIcon::Clock, drawClock},
        {LineIcon::PointOfSale, drawPointOfSale},
        {LineIcon::Check, drawCheck},
        {LineIcon::CheckCircle, drawCheckCircle},
        {LineIcon::Close, drawCloseCross},
        {LineIcon::Cancel, drawCancel},
        {LineIcon::Truck, drawTruck},
        {LineIcon::Bag, drawBag},
        {LineIcon::Restaurant, drawRestaurant},
        {LineIcon::Kitchen, drawKitchen},
        {LineIcon::CreditCard, drawCreditCard},
        {LineIcon::PersonAdd, drawPersonAdd},
        {LineIcon::Receipt, drawReceipt},
        {LineIcon::ReceiptOutline, drawReceiptOutline},
        {LineIcon::Printer, drawPrinter},
        {LineIcon::ArrowDown, drawArrowDown},
        {LineIcon::ArrowUp, drawArrowUp},
        {LineIcon::ImageMissing, drawImageMissing},
        {LineIcon::Verified, drawVerified},
        {LineIcon::Mail, drawMail},
        {LineIcon::Building, drawBuilding},
        {LineIcon::Search, drawSearch},
        {LineIcon::Info, drawInfo},
        {LineIcon::Error, drawError},
    };
    return table;
}

// Every icon is drawn on a 24 x 24 grid and scaled to the asked size.
void draw(QPainter& p, LineIcon kind, const QColor& c) {
    // Must come before the drawing, since most of the functions above set no pen themselves.
    iconpens::stroke(p, c);
    // A kind without a row draws nothing, which leaves the pixmap transparent.
    if (const IconDraw d = findDrawing(lineDrawings(), kind)) d(p, c);
}

}  // namespace

// The size is in logical pixels. Size 48 at a ratio of 1.5 gives a 72 x 72 pixmap and a grid scale
// of 2, so the default line is 4 logical pixels wide.
QPixmap linePixmap(LineIcon kind, int size, const QColor& colour) {
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    // Set before the painter opens, so that it works in logical coordinates and the scale below
    // need not include the ratio.
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    draw(p, kind, colour);
    return pm;
}

QIcon lineIcon(LineIcon kind, int size, const QColor& colour) {
    QIcon icon(linePixmap(kind, size, colour));
    // Gives the disabled state its own grey drawing; otherwise Qt would derive one from the normal
    // pixmap.
    icon.addPixmap(linePixmap(kind, size, formpalette::kGrey400), QIcon::Disabled);
    return icon;
}
