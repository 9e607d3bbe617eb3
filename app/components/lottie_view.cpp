/*
 * Renders a Lottie file through rlottie into an image that the widget paints at its origin. A
 * timer set to the file's frame rate steps the frame; each step draws the image anew and asks for
 * a repaint, so painting itself only copies the last image. The timer runs from show to hide. When
 * the file gives no animation, the timer never starts and nothing is painted.
 */
#include "components/lottie_view.h"

#include "platform/log.h"

#include <QPainter>

#include <cmath>
#include <rlottie.h>

LottieView::LottieView(const QString& file, QSize size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!file.isEmpty()) animation_ = rlottie::Animation::loadFromFile(file.toStdString());
    if (!animation_) {
        corvane::log::console("⚠️ Animación no disponible: " + file.toStdString());
        return;
    }
    const double rate = animation_->frameRate() > 0 ? animation_->frameRate() : 30.0;
    // The interval is in whole milliseconds: 30 frames a second give 33.3, set as 33.
    timer_.setInterval(static_cast<int>(std::lround(1000.0 / rate)));
    connect(&timer_, &QTimer::timeout, this, &LottieView::advance);
    render();
}

LottieView::~LottieView() = default;

std::size_t LottieView::frameCount() const { return animation_ ? animation_->totalFrame() : 0; }

void LottieView::showFrame(std::size_t frame) {
    if (!animation_) return;
    // A number past the end wraps, so 65 of 60 frames shows frame 5; the max keeps the divisor
    // above zero.
    frame_ = frame % std::max<std::size_t>(1, animation_->totalFrame());
    render();
}

void LottieView::advance() {
    if (!animation_ || !isVisible()) return;
    frame_ = (frame_ + 1) % std::max<std::size_t>(1, animation_->totalFrame());  // loops
    render();
}

void LottieView::render() {
    const qreal dpr = devicePixelRatioF();
    // The image is held in device pixels: a 100 by 100 view at ratio 2 renders 200 by 200.
    const QSize px = size() * dpr;
    if (image_.size() != px) image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image_.bits()), static_cast<size_t>(px.width()),
                             static_cast<size_t>(px.height()), static_cast<size_t>(image_.bytesPerLine()));
    animation_->renderSync(frame_, surface);
    image_.setDevicePixelRatio(dpr);
    update();
}

void LottieView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image_);
}

void LottieView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (animation_) timer_.start();
}

void LottieView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    timer_.stop();
}
