/*
 * Turns a global point into the window's own coordinates and feeds Qt a timed press and release,
 * then handles the pending events before returning.
 */
#include "support/taps.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

int nextTapTime() {
    static int at = 50'000'000;  // far after the times QTest gives its own mouse events
    return at += 10'000;
}

void tapAt(QWidget* window, QPoint global, int at) {
    QWindow* w = window->window()->windowHandle();
    const QPointF local = w->mapFromGlobal(QPointF(global));
    qt_handleMouseEvent(w, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, at);
    // NoButton is the state after the event, when nothing is held; LeftButton names what changed.
    qt_handleMouseEvent(w, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, at + 40);
    QCoreApplication::processEvents();
}

void tapAt(QWidget* w) { tapAt(w, w->mapToGlobal(w->rect().center()), nextTapTime()); }

}  // namespace testsupport
