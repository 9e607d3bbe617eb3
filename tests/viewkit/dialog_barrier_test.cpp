// The barrier of the dialogs shown with showDialog, with taps and keys sent the way the window system
// sends them (to a window, with their times), not handed straight to a widget: a tap outside a dismissible
// dialog closes it and reaches nothing below, a dialog that is not dismissible keeps the screen below as a
// modal window does, and the second tap of a double tap that closed a dialog never presses what the dialog
// uncovered.
#include "support/event_loop.h"
#include "support/taps.h"
#include "viewkit/dialog.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The page below: a button and a field.
class Page : public QWidget {
public:
    Page() {
        setGeometry(0, 0, 800, 500);
        button = new QPushButton("Caja", this);
        button->setGeometry(100, 100, 200, 60);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        far = new QPushButton("Menu", this);
        far->setGeometry(560, 380, 160, 60);
        connect(far, &QPushButton::clicked, this, [this] { ++farClicks; });
        field = new QLineEdit(this);
        field->setGeometry(100, 250, 300, 40);
        show();
        field->setFocus();
    }
    QPoint buttonCentre() const { return button->mapToGlobal(button->rect().center()); }
    QPushButton* button;
    QPushButton* far;
    QLineEdit* field;
    int clicks = 0, farClicks = 0;
};

// A dialog whose "Confirmar" lies over the page's button.
class ConfirmDialog : public QDialog {
public:
    ConfirmDialog(Page* page, bool dismissible) : QDialog(page) {
        viewkit::setDismissible(this, dismissible);
        setGeometry(80, 80, 320, 120);
        confirm = new QPushButton("Confirmar pago", this);
        confirm->setGeometry(10, 20, 300, 80);
        connect(confirm, &QPushButton::clicked, this, [this] { viewkit::closeDialog(this, true); });
    }
    QPushButton* confirm;
};

struct Outcome {
    bool done = false;
    std::optional<bool> value;
};

QCoro::Task<void> open(QDialog* d, Outcome& out) {
    out.value = co_await viewkit::showDialog<bool>(d);
    out.done = true;
}

class DialogBarrier : public ::testing::TestWithParam<bool> {};

TEST_P(DialogBarrier, NothingBelowIsReachedAndOnlyADismissibleDialogClosesOnATapOutside) {
    const bool dismissible = GetParam();
    Page page;
    Outcome out;
    auto* dialog = new ConfirmDialog(&page, dismissible);
    auto task = open(dialog, out);
    ASSERT_TRUE(dialog->isVisible());

    // A scanner's code and Enter while the dialog is open: the page's field takes none of it.
    for (const char c : std::string("7501000000011")) QTest::keyClick(page.windowHandle(), c);
    QTest::keyClick(page.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(page.field->text(), "");

    // A tap on the page's button, outside the dialog.
    testsupport::tapAt(&page, page.far->mapToGlobal(page.far->rect().center()), testsupport::nextTapTime());
    EXPECT_EQ(page.farClicks, 0);
    if (dismissible) {
        ASSERT_TRUE(testsupport::spinUntil([&] { return out.done; }, 2s));
        EXPECT_FALSE(out.value);
        // Closed: the page is the active window again and works again.
        EXPECT_TRUE(page.isActiveWindow());
        testsupport::tapAt(&page, page.far->mapToGlobal(page.far->rect().center()), testsupport::nextTapTime());
        EXPECT_EQ(page.farClicks, 1);
    } else {
        testsupport::spinFor(50ms);
        EXPECT_FALSE(out.done);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, DialogBarrier, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Dismissible" : "Modal"; });

TEST(DialogDoubleTap, TheSecondTapNeverReachesWhatTheClosingDialogUncovered) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    struct Case {
        const char* name;
        int after;      // ms from the release that closed the dialog to the second press
        bool sameSpot;  // else on the page's other button, away from where the dialog was
        int clicks;     // presses of the page's button under the dialog
        int farClicks;
    };
    const Case cases[] = {
        {"second tap of a double tap", 120, true, 0, 0},
        {"a fast second tap", 10, true, 0, 0},
        {"a tap of its own, after the double-tap interval", interval + 150, true, 1, 0},
        {"a second tap away from where the dialog was", 120, false, 0, 1},
    };
    for (const bool dismissible : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dismissible ? " (dismissible)" : " (modal)"));
            Page page;
            Outcome out;
            auto* dialog = new ConfirmDialog(&page, dismissible);
            auto task = open(dialog, out);
            const QPoint spot = page.buttonCentre();
            ASSERT_TRUE(dialog->confirm->rect().contains(dialog->confirm->mapFromGlobal(spot)));

            const int first = testsupport::nextTapTime();
            testsupport::tapAt(dialog, spot, first);
            ASSERT_TRUE(testsupport::spinUntil([&] { return out.done; }, 2s));
            EXPECT_EQ(out.value, true);  // the first tap confirmed
            EXPECT_TRUE(page.isActiveWindow());
            const QPoint second = c.sameSpot ? spot : page.far->mapToGlobal(page.far->rect().center());
            testsupport::tapAt(&page, second, first + 40 + c.after);
            EXPECT_EQ(page.clicks, c.clicks);
            EXPECT_EQ(page.farClicks, c.farClicks);
            // The next tap is the cashier's own again.
            testsupport::tapAt(&page, spot, testsupport::nextTapTime());
            EXPECT_EQ(page.clicks, c.clicks + 1);
        }
    }
}

}  // namespace
