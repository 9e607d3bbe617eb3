// Every icon of both painted sets has a drawing: a kind added without one would show as an empty square.

#include "components/line_icons.h"
#include "components/painted_icon.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// How many pixels of the picture are not transparent.
int inked(const QPixmap& pm) {
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

TEST(Icons, EveryPaintedKindDrawsSomething) {
    for (int k = 0; k <= static_cast<int>(IconKind::Back); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(inked(PaintedIcon::pixmap(static_cast<IconKind>(k), 24, Qt::black)), 20);
    }
}

TEST(Icons, EveryLineKindDrawsSomethingAndGreysWhenDisabled) {
    for (int k = 0; k <= static_cast<int>(LineIcon::Error); ++k) {
        SCOPED_TRACE(k);
        const auto kind = static_cast<LineIcon>(k);
        EXPECT_GT(inked(linePixmap(kind, 24, Qt::black)), 20);
        const QIcon icon = lineIcon(kind, 24, Qt::black);
        EXPECT_NE(icon.pixmap(24, QIcon::Disabled).toImage(), icon.pixmap(24, QIcon::Normal).toImage());
    }
}

// The close cross is one drawing in both sets.
TEST(Icons, TheCloseCrossIsTheSameInBothSets) {
    const QImage painted = PaintedIcon::pixmap(IconKind::Close, 24, Qt::black).toImage();
    QPixmap line = linePixmap(LineIcon::Close, 48, Qt::black);
    line.setDevicePixelRatio(2.0);
    EXPECT_EQ(line.toImage().convertToFormat(painted.format()), painted);
}

}  // namespace
