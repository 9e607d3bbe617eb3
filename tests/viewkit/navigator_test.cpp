/*
 * Checks the page stack of Navigator and the callbacks that run after a frame. Pages are labels
 * whose object name equals their text, so findChild tells whether a page is still in the
 * navigator's widget tree. Stack changes are visible as soon as the call returns, while a
 * coroutine waiting in pushForResult is given the event loop to resume. The callback tests spin
 * the loop for a fixed time, as there is nothing to await.
 */
#include "support/event_loop.h"
#include "viewkit/frame.h"
#include "viewkit/navigator.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

namespace {

QWidget* page(const char* name) {
    auto* w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

TEST(Navigator, PushPopAndPopUntilFirst) {
    viewkit::Navigator nav;
    nav.setHome(page("Home"));
    EXPECT_FALSE(nav.canPop());
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_FALSE(nav.pop());  // the first route never pops

    nav.push(page("A"));
    nav.push(page("B"));
    EXPECT_EQ(nav.depth(), 3);
    EXPECT_EQ(nav.top()->objectName(), "B");

    EXPECT_TRUE(nav.pop());
    EXPECT_EQ(nav.top()->objectName(), "A");
    // No event loop has run since the pop, so the page must have left the tree during the call
    // itself.
    EXPECT_EQ(nav.findChild<QWidget*>("B"), nullptr);

    nav.push(page("C"));
    nav.popUntilFirst();
    EXPECT_FALSE(nav.canPop());
    EXPECT_EQ(nav.findChild<QWidget*>("A"), nullptr);
    EXPECT_EQ(nav.findChild<QWidget*>("C"), nullptr);
    EXPECT_NE(nav.findChild<QWidget*>("Home"), nullptr);
}

TEST(Navigator, ReplacingTheHomeKeepsThePushedPages) {
    viewkit::Navigator nav;
    nav.setHome(page("Home1"));
    nav.push(page("A"));
    // The home is replaced underneath A: the old home leaves the tree, while the page on top stays
    // as it is.
    nav.setHome(page("Home2"));
    EXPECT_EQ(nav.top()->objectName(), "A");
    EXPECT_EQ(nav.home()->objectName(), "Home2");
    EXPECT_EQ(nav.findChild<QWidget*>("Home1"), nullptr);
}

// The references belong to the test, which has to spin until `done` before they go out of scope.
QCoro::Task<void> pickFrom(viewkit::Navigator& nav, QWidget* p, std::optional<int>& out, bool& done) {
    out = co_await nav.pushForResult<int>(p);
    done = true;
}

TEST(Navigator, PushForResultResumesWithThePoppedValue) {
    viewkit::Navigator nav;
    std::optional<int> got;
    bool done = false;
    // No home is set, so Picker is the lowest page, yet it still pops: the page that never pops is
    // the home, not whichever is lowest.
    auto task = pickFrom(nav, page("Picker"), got, done);
    EXPECT_FALSE(done);  // awaiting, no nested loop
    // The type inside the any has to be the one that was awaited, int here.
    nav.pop(std::any(7));
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    EXPECT_EQ(got, 7);
}

TEST(Navigator, PushForResultGivesNothingWhenThePageGoesWithoutValue) {
    viewkit::Navigator nav;
    // Both start with a value, so ending as nullopt proves that each wait finished and wrote its
    // result.
    std::optional<int> a = 1, b = 1;
    bool doneA = false, doneB = false;
    auto t1 = pickFrom(nav, page("P1"), a, doneA);
    QWidget* p2 = page("P2");
    auto t2 = pickFrom(nav, p2, b, doneB);
    // P2 goes without pop being called. The navigator must notice it, make P1 the top at once and
    // end the second wait without a value.
    delete p2;  // a page deleted by its owner counts as popped
    EXPECT_EQ(nav.top()->objectName(), "P1");
    nav.popUntilFirst();
    ASSERT_TRUE(testsupport::spinUntil([&] { return doneA && doneB; }));
    EXPECT_EQ(a, std::nullopt);
    EXPECT_EQ(b, std::nullopt);
}

TEST(Navigator, OfFindsTheNearestNavigator) {
    viewkit::Navigator outer;
    outer.setHome(page("OuterHome"));
    auto* inner = new viewkit::Navigator;
    // A navigator can itself be a page of another. Going up from Deep meets `inner` before
    // `outer`, so the nearest one wins.
    outer.push(inner);
    QWidget* p = page("Deep");
    inner->push(p);
    EXPECT_EQ(viewkit::Navigator::of(p), inner);
    EXPECT_EQ(viewkit::Navigator::of(outer.home()), &outer);
}

TEST(PostFrame, RunsLaterAndIsSkippedWhenTheContextIsGone) {
    int ran = 0;
    QObject kept;
    auto* gone = new QObject;
    viewkit::addPostFrameCallback(&kept, [&] { ++ran; });
    // Adds 10 rather than 1 so that the total names the callback that ran: 1 is the kept one
    // alone, 11 would be both.
    viewkit::addPostFrameCallback(gone, [&] { ran += 10; });
    EXPECT_EQ(ran, 0);  // never synchronously
    delete gone;
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(ran, 1);
}

TEST(PostFrame, RunsAfterThePaintThatTheChangeRequested) {
    QWidget w;
    w.resize(100, 100);
    w.show();
    // Lets the paints caused by show() pass before the filter is installed, so the spy sees only
    // those that come later.
    testsupport::spinFor(std::chrono::milliseconds(30));
    struct Painted : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted = true;
            // Returning false lets the event go on to the widget, so the filter observes painting
            // without stopping it.
            return false;
        }
    } spy;
    w.installEventFilter(&spy);
    bool paintedBefore = false;
    // update() only schedules a paint. The callback is registered before that paint has happened
    // and copies the flag when it runs, which shows the order of the two.
    w.update();
    viewkit::addPostFrameCallback(&w, [&] { paintedBefore = spy.painted; });
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(paintedBefore);
}

}  // namespace
