/*
 * Paints a three-quarter arc that a timer turns; the show and hide handlers start and stop that
 * timer.
 */
#include "viewkit/progress.h"

#include <QPainter>

#include <algorithm>

namespace viewkit {

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("CircularProgressIndicator");
    setFixedSize(sizeHint());
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // 6 degrees every 16 ms: 60 ticks, about 0.96 s, make a full turn.
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

CircularProgressIndicator::CircularProgressIndicator(int size, QColor colour, QWidget* parent)
    : CircularProgressIndicator(parent) {
    size_ = size;
    colour_ = colour;
    // The delegated constructor fixed the size while size_ was still 40, so it is set again.
    setFixedSize(sizeHint());
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the size: 4 px at the default 40 px, never under 2 px.
    const qreal w = std::max(2.0, width() / 10.0);
    p.setPen(QPen(colour_.value_or(palette().color(QPalette::Highlight)), w, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise; the minus makes the arc turn
    // clockwise.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

}  // namespace viewkit
