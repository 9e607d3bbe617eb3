// Where the main window opens: at (10, 10), 1280 x 720, where the screen holds it; fitted to the screen's free
// area where it does not.
#include "host/base_window.h"
#include "host/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(WindowPlacement, KeepsTheOriginAndSizeWhereTheyFitAndFitsASmallerScreen) {
    struct Case {
        const char* what;
        QRect available;
        QMargins frame;
        QRect placed;
    };
    const QPoint origin(10, 10);
    const QSize size(1280, 720);
    for (const Case& c : std::vector<Case>{
             {"a wide screen", QRect(0, 0, 1920, 1040), QMargins(8, 31, 8, 8), QRect(10, 10, 1280, 720)},
             {"just room enough", QRect(0, 0, 1290, 730), QMargins(8, 31, 8, 8), QRect(10, 10, 1280, 720)},
             {"a screen of the window's own size", QRect(0, 0, 1280, 720), {}, QRect(0, 0, 1280, 720)},
             {"800x600 with a task bar and a frame", QRect(0, 0, 800, 570), QMargins(8, 31, 8, 8),
              QRect(8, 31, 784, 531)},
             {"wide but short", QRect(0, 0, 1920, 600), QMargins(8, 31, 8, 8), QRect(10, 31, 1280, 561)},
             {"a second screen to the right", QRect(1920, 0, 1024, 768), {}, QRect(1920, 10, 1024, 720)},
             {"no screen known", QRect(), {}, QRect(10, 10, 1280, 720)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::fitWindow(origin, size, c.available, c.frame), c.placed);
    }
}

// The window the program makes on the screen it opens on (offscreen: one screen 800 wide).
TEST(WindowPlacement, TheHostWindowOpensWithinItsScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.width(), 1290) << "the test screen is meant to be smaller than the window";
    host::BaseWindow window;
    ASSERT_TRUE(window.createNativeWindow("Corvane POS", QPoint(10, 10), QSize(1280, 720)));
    const QMargins frame = window.windowHandle()->frameMargins();
    const QRect outer = window.geometry().marginsAdded(frame);
    EXPECT_TRUE(available.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    EXPECT_EQ(outer.width(), available.width());  // as wide as the screen lets it be
    EXPECT_EQ(window.height(), std::min(720, available.height() - frame.top() - frame.bottom()));

    // A window that fits keeps its place and size.
    host::BaseWindow small;
    ASSERT_TRUE(small.createNativeWindow("Corvane POS", QPoint(10, 10), QSize(400, 300)));
    EXPECT_EQ(small.geometry(), QRect(10, 10, 400, 300));
}

}  // namespace
