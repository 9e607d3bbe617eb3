/*
 * Arranges items in rows from left to right, wrapping to a new row when the next item would pass
 * the right edge. One routine, arrange, does both the placing and the measuring: it always returns
 * the height used, and moves items only when asked to apply. The layout owns the items it is given
 * and deletes those still in it when destroyed.
 */
#include "common/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// The result counts from the top of rect and includes both vertical margins, since y starts below
// the top one.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int y = area.y();
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    int lineHeight = 0;
    // Items of one line are centred on the line's height.
    auto place = [&] {
        int x = area.x();
        for (QLayoutItem* item : line) {
            const QSize hint = item->sizeHint();
            if (apply) item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
            x += hint.width() + hSpacing_;
        }
    };
    for (QLayoutItem* item : items_) {
        // A hidden widget takes neither width nor spacing, so its neighbours close up.
        if (item->widget() && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        const int needed = line.isEmpty() ? hint.width() : lineWidth + hSpacing_ + hint.width();
        // An item wider than the area still gets a row of its own, because an empty line never
        // wraps. With width 100, spacing 10 and items of 40, 40 and 30, the second reaches 90 and
        // stays; the third would reach 130 and wraps.
        if (!line.isEmpty() && needed > area.width()) {
            place();
            y += lineHeight + vSpacing_;
            line.clear();
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth = line.isEmpty() ? hint.width() : lineWidth + hSpacing_ + hint.width();
        lineHeight = std::max(lineHeight, hint.height());
        line.append(item);
    }
    // The last row is still pending here, as the loop places a row only when the next one begins.
    if (!line.isEmpty()) place();
    return y + lineHeight - rect.y() + m.bottom();
}
