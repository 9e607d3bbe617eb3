#pragma once
// A finger's tap as the window system delivers it: a press, then a release 40 ms later, sent to the window
// under the finger with their times, not handed straight to a widget. So the window system's own rules
// hold: a window blocked by a modal dialog gets nothing, a tap on a window that is not active reaches its
// widget before the activation does, and two taps close in time and place make a double tap.
//
//   testsupport::tapAt(button);                                   // the middle of a widget, on its window
//   testsupport::tapAt(window, global, testsupport::nextTapTime()); // any point of a window
//   const int t = testsupport::nextTapTime();
//   testsupport::tapAt(dialog, spot, t); testsupport::tapAt(page, spot, t + 160);   // a double tap

#include <QPoint>

class QWidget;

namespace testsupport {

// A time (the window system's milliseconds) later than every tap before, and never within a double tap of
// the last one.
int nextTapTime();

// A tap at the global point, on `window`'s window, pressed at `at`.
void tapAt(QWidget* window, QPoint global, int at);
// A tap at the middle of `w`, on its window, at the next tap time.
void tapAt(QWidget* w);

}  // namespace testsupport
