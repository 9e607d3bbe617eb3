#include "viewkit/progress.h"

#include <QPainter>

namespace viewkit {

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName("CircularProgressIndicator");
    setFixedSize(sizeHint());
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

}  // namespace viewkit
