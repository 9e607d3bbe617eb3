#pragma once
// The two pens of the painted icons (PaintedIcon and the line icons), which draw on one 24 x 24 grid.

#include <QPainter>

namespace iconpens {

// Solid shapes in the colour.
inline void fill(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// Lines in the colour with round ends, `width` grid units wide.
inline void stroke(QPainter& p, const QColor& c, qreal width = 2.0) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

}  // namespace iconpens
