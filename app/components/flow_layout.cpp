/*
 * Flows items into rows with one routine, arrange, which serves both to measure (heightForWidth)
 * and to place (setGeometry). Sharing it keeps the height promised to the parent layout equal to
 * the height used. The layout owns its items until takeAt hands one over.
 */
#include "components/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt(0) returns null on an empty list, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

// Big enough for the largest single item, since each item can have a row of its own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

int FlowLayout::arrange(const QRect& rect, bool measureOnly) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem* item : items_) {
        // Asks whether the widget is hidden relative to its parent, so items also count before the
        // window is shown.
        if (item->widget() && !item->widget()->isVisibleTo(item->widget()->parentWidget())) continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. In a width of 300 with spacing 8, two
        // 140-wide items end at 288; a third would end at 436 and wraps. The rowHeight test keeps
        // an item wider than the area from leaving an empty row above it.
        if (x + hint.width() > area.right() + 1 && rowHeight > 0) {
            x = area.x();
            y += rowHeight + vSpacing_;
            rowHeight = 0;
        }
        // std::max only moves the item rightwards, so it cannot overlap those before it.
        if (trailing_ && item->widget() == trailing_) x = std::max(x, area.right() + 1 - hint.width());
        if (!measureOnly) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + hSpacing_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y() + m.bottom();
}
