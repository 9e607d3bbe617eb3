/*
 * Draws a three-quarter arc that a timer turns clockwise, running only between the show and hide
 * events.
 */
#include "common/progress_spinner.h"

#include <QPainter>

ProgressSpinner::ProgressSpinner(int size, QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setObjectName("ProgressSpinner");
    setFixedSize(size, size);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Six degrees per 16 ms tick make a full turn in 60 ticks, about a second.
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = std::max(2.0, width() / 10.0);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    p.setPen(QPen(colour_, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, hence the factor 16 and
    // the minus sign.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    timer_.start();
}

void ProgressSpinner::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    timer_.stop();
}
