/*
 * A label shows the time and refreshes it from a timer that runs between its show and hide events.
 */
#include "features/pos/presentation/widgets/live_clock.h"

#include "platform/clock.h"

LiveClock::LiveClock(QWidget* parent) : QLabel(parent), now_(corvane::Clock::now()) {
    setObjectName("LiveClock");
    setText(textFor(now_));
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

QString LiveClock::textFor(const QDateTime& t) { return "Hora actual: " + t.toString("HH:mm:ss"); }

void LiveClock::showEvent(QShowEvent* e) {
    QLabel::showEvent(e);
    timer_.start();
}

void LiveClock::hideEvent(QHideEvent* e) {
    QLabel::hideEvent(e);
    timer_.stop();
}

void LiveClock::tick() {
    ++ticks_;
    // Read afresh, not counted up from the last text, so late timeouts add no drift.
    setText(textFor(corvane::Clock::now()));
}
