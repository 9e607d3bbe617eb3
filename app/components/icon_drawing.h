#pragma once
// The painted icons' drawings as tables: each icon is one small function that draws it on the 24 x 24 grid
// (the painter already scaled, the stroke pen already set), found by its kind. PaintedIcon (IconKind) and the
// line icons (LineIcon) look their drawings up here, and share the ones that look alike.

#include "components/icon_pens.h"
#include "components/painted_icon.h"

#include <vector>

using IconDraw = void (*)(QPainter& p, const QColor& c);

template <typename Kind>
struct IconDrawing {
    Kind kind;
    IconDraw draw;
};

// The drawing of `kind` in `table`; null when the table has none.
template <typename Kind>
IconDraw findDrawing(const std::vector<IconDrawing<Kind>>& table, Kind kind) {
    for (const auto& d : table)
        if (d.kind == kind) return d.draw;
    return nullptr;
}

// The terminal's icons (painted_icon_terminal.cpp).
const std::vector<IconDrawing<IconKind>>& terminalIconDrawings();
// The close cross, the same in both sets.
void drawCloseCross(QPainter& p, const QColor& c);
