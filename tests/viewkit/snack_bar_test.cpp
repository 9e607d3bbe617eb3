/*
 * Checks snack bars from the caller's side: a notice goes in through showSnackBar, and its effect
 * is read back from the SnackBarHost found for the same window. The host holds one current notice
 * and a queue of waiting ones, so what a test sees depends on what it posted to that window
 * before. Tests about expiry spin the event loop between posting and checking; the others check at
 * once.
 */
#include "support/event_loop.h"
#include "viewkit/snack_bar.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Gives an empty string both when no notice is up and when the label is missing, so a match with
// real text also proves that a notice is showing. The window must have a host, since the pointer
// is used unchecked.
QString shownText(QWidget& window) {
    auto* host = viewkit::SnackBarHost::of(&window);
    if (!host->current()) return {};
    auto* label = host->current()->findChild<QLabel*>("SnackBarMessage");
    return label ? label->text() : QString();
}

TEST(SnackBar, ShowsForItsDurationAtTheBottomThenGoes) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Posting from a child checks that the notice lands on the host of the window around it.
    auto* child = new QWidget(&window);
    viewkit::showSnackBar(child, {.message = "Venta registrada", .kind = viewkit::Notice::Success, .duration = 80ms});
    auto* host = viewkit::SnackBarHost::of(&window);
    ASSERT_TRUE(host->current());
    EXPECT_EQ(shownText(window), "Venta registrada");
    // QRect::bottom() is top + height - 1, so a window 600 high gives 599 on both sides.
    EXPECT_EQ(host->current()->geometry().bottom(), window.rect().bottom());
    EXPECT_EQ(host->current()->width(), 800);
    EXPECT_EQ(host->current()->palette().color(QPalette::Window), viewkit::kGreen);
    testsupport::spinFor(20ms);
    EXPECT_TRUE(host->current());  // still there well before its time
    // The end is due within 2 s, not at exactly 80 ms, so a late timer does not fail the test.
    ASSERT_TRUE(testsupport::spinUntil([&] { return host->current() == nullptr; }, 2s));
}

// Every screen shows a kind of notice in the same colour; a plain notice is dark grey.
TEST(SnackBar, EachKindShowsInItsColour) {
    const struct {
        viewkit::Notice kind;
        QColor colour;
    } cases[] = {
        {viewkit::Notice::Plain, QColor(0x32, 0x32, 0x32)},   {viewkit::Notice::Info, QColor(0x19, 0x76, 0xD2)},
        {viewkit::Notice::Pending, QColor(0x60, 0x7D, 0x8B)}, {viewkit::Notice::Success, QColor(0x38, 0x8E, 0x3C)},
        {viewkit::Notice::Warning, QColor(0xF5, 0x7C, 0x00)}, {viewkit::Notice::Error, QColor(0xD3, 0x2F, 0x2F)},
    };
    EXPECT_EQ(viewkit::SnackBar{}.kind, viewkit::Notice::Plain);
    QWidget window;
    window.resize(400, 300);
    window.show();
    auto* host = viewkit::SnackBarHost::of(&window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString());
        EXPECT_EQ(viewkit::noticeColour(c.kind), c.colour);
        viewkit::showSnackBar(&window, {.message = "Aviso", .kind = c.kind});
        ASSERT_TRUE(host->current());
        EXPECT_EQ(host->current()->palette().color(QPalette::Window), c.colour);
        // Without this the next notice would queue behind this one, and current() would still have
        // the old colour.
        host->hideCurrent();
    }
}

TEST(SnackBar, DefaultDurationIsFourSeconds) {
    viewkit::SnackBar bar;
    EXPECT_EQ(bar.duration, 4000ms);
}

TEST(SnackBar, NoticesWaitTheirTurnInOrder) {
    QWidget window;
    window.resize(400, 300);
    viewkit::showSnackBar(&window, {.message = "uno", .duration = 40ms});
    viewkit::showSnackBar(&window, {.message = "dos", .duration = 40ms});
    auto* host = viewkit::SnackBarHost::of(&window);
    EXPECT_EQ(shownText(window), "uno");
    // The notice on show is not counted: two posted, one waiting.
    EXPECT_EQ(host->waiting(), 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return shownText(window) == "dos"; }, 2s));
    ASSERT_TRUE(testsupport::spinUntil([&] { return host->current() == nullptr; }, 2s));
}

TEST(SnackBar, ANoticeWithAnActionStaysUntilTheActionIsUsed) {
    QWidget window;
    window.resize(400, 300);
    int used = 0;
    viewkit::showSnackBar(
        &window,
        {.message = "Nueva versión", .duration = 10ms, .actionLabel = "Descargar", .onAction = [&] { ++used; }});
    auto* host = viewkit::SnackBarHost::of(&window);
    // Six times the 10 ms duration, so a notice that still expired would be gone by now.
    testsupport::spinFor(60ms);
    ASSERT_TRUE(host->current());
    // click() runs its handlers before it returns, so the results can be checked without spinning.
    host->current()->findChild<QPushButton*>("SnackBarAction")->click();
    EXPECT_EQ(used, 1);
    EXPECT_EQ(host->current(), nullptr);
}

TEST(SnackBar, WithoutAViewItIsSkipped) {
    viewkit::showSnackBar(nullptr, {.message = "nadie"});
    EXPECT_EQ(viewkit::SnackBarHost::of(nullptr), nullptr);
}

TEST(SnackBar, ClearDropsTheWaitingOnes) {
    QWidget window;
    // The default 4 s duration rules out expiry here, so only clear() can empty the host.
    viewkit::showSnackBar(&window, {.message = "uno"});
    viewkit::showSnackBar(&window, {.message = "dos"});
    auto* host = viewkit::SnackBarHost::of(&window);
    host->clear();
    EXPECT_EQ(host->current(), nullptr);
    EXPECT_EQ(host->waiting(), 0);
}

}  // namespace
