#pragma once
// Where the main window opens. At its origin and size when the screen's free area (without task bars) holds
// them; on a smaller screen, as much of that size as the area holds, frame included, moved in only as far as
// needed to show all of it.
//
//   setGeometry(host::fitWindow(QPoint(10, 10), QSize(1280, 720), screen->availableGeometry(), frame));

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace host {

// The client area's place; `frame` is the window's frame (title bar, borders) around it, when known.
QRect fitWindow(QPoint origin, QSize size, const QRect& available, const QMargins& frame = {});

}  // namespace host
