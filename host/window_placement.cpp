/*
 * Shrinks a window to the free area less its frame, then moves its origin inside.
 */
#include "host/window_placement.h"

#include <algorithm>

namespace host {

QRect fitWindow(QPoint origin, QSize size, const QRect& available, const QMargins& frame) {
    const QRect asked(origin, size);
    if (available.isEmpty() || available.contains(asked)) return asked;
    const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    const QSize fitted = size.boundedTo(room);
    // With 1024x768 free at (0, 0) and a 30-pixel title bar, 1280x720 at (10, 10) becomes 1024x720
    // at (0, 30). The inner max keeps clamp's bounds in order.
    const int x =
        std::clamp(origin.x(), available.left() + frame.left(),
                   std::max(available.left() + frame.left(), available.right() + 1 - frame.right() - fitted.width()));
    const int y =
        std::clamp(origin.y(), available.top() + frame.top(),
                   std::max(available.top() + frame.top(), available.bottom() + 1 - frame.bottom() - fitted.height()));
    return QRect(QPoint(x, y), fitted);
}

}  // namespace host
