/*
 * Lays widgets out from left to right and starts a new row when the next one does not fit. arrange
 * does the walk: setGeometry has it place the items, while with apply false it moves nothing and
 * just returns the height needed.
 */
#include "features/pos/presentation/options/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) { setContentsMargins(0, 0, 0, 0); }

// The layout owns its items and frees them here; takeAt returns null on an empty list, which ends
// the loop.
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

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        // isVisibleTo rather than isVisible, so items count even before the parent itself is
        // shown.
        if (item->widget() && !item->widget()->isVisibleTo(parentWidget())) continue;
        const QSize hint = item->sizeHint();
        const int w = std::min(hint.width(), std::max(1, area.width()));
        // QRect::right() is one less than the edge, hence the + 1: in 100 pixels with a gap of 8,
        // widths 46 and 46 end at exactly 100 and share a row, 46 and 47 do not. lineHeight is 0
        // at the start of a row, so its first item is not wrapped.
        if (x + w > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
        x += w + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}
