// The kit's message dialog: what it shows, and the answer each way of closing it gives.

#include "components/busy_button.h"
#include "components/message_dialog.h"
#include "support/app_style.h"
#include "support/dialogs.h"
#include "support/event_loop.h"
#include "support/screens.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The message that two of the tests below share. Button order matters: an answer is the position
// in this list, so Review is 0 and Go is 1, while the names are what the tests search for.
components::Message twoButtons() {
    return {.name = "CashCloseConfirm",
            .title = "Confirmar arqueo",
            .text = "Confirmas 1,000.00 MXN y 0.00 USD antes de cerrar.",
            .buttons = {{.text = "Revisar", .name = "Review", .tone = components::Tone::Grey, .outlined = true},
                        {.text = "Arqueo y cerrar", .name = "Go", .tone = components::Tone::Green}},
            .titleLook = "registerDialogTitle",
            .textName = "ConfirmText",
            .wrap = true,
            .textMinWidth = 380};
}

// The flag is kept apart from the index because an empty index is itself a valid answer: it means
// the dialog was dismissed. Only done tells that from a dialog still waiting.
struct Answer {
    bool done = false;
    std::optional<int> index;
};

// Starts showMessage without waiting for it, so the test can act on the dialog while the coroutine
// is suspended. The lambda captures nothing and takes everything as parameters: those are kept in
// the coroutine frame, whereas captures would go with the temporary lambda. Sharing the Answer
// keeps it valid for whichever of test and coroutine ends last.
std::shared_ptr<Answer> open(QWidget* opener, components::Message m) {
    auto answer = std::make_shared<Answer>();
    [](QWidget* w, components::Message msg, std::shared_ptr<Answer> a) -> QCoro::Task<void> {
        // The index is stored before done is set, so a test that has seen done can read the final
        // answer.
        a->index = co_await components::showMessage(w, std::move(msg));
        a->done = true;
    }(opener, std::move(m), answer);
    return answer;
}

class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 720);
        window_->show();
    }
    // Some tests end with their dialog still open. Rejecting it and turning the event loop lets
    // the waiting coroutine finish while window_ still exists, as the fixture's members are
    // destroyed only after this.
    void TearDown() override {
        for (QDialog* d : viewkit::openDialogs()) d->done(QDialog::Rejected);
        testsupport::spinFor(20ms);
    }
    std::unique_ptr<QWidget> window_;
};

TEST_F(MessageDialogTest, ShowsItsTitleTextAndButtonsInOrder) {
    auto answer = open(window_.get(), twoButtons());
    auto* d = testsupport::waitForDialog<components::MessageDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), "CashCloseConfirm");
    EXPECT_EQ(d->windowTitle(), "Confirmar arqueo");
    auto* text = d->findChild<QLabel*>("ConfirmText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Confirmas 1,000.00 MXN y 0.00 USD antes de cerrar.");
    EXPECT_TRUE(text->wordWrap());
    EXPECT_GE(text->minimumWidth(), 380);
    bool titled = false;
    // The title label is found by its text, and its look is compared only then. With no such
    // label, titled stays false and the check fails.
    for (auto* l : d->findChildren<QLabel*>())
        if (l->text() == "Confirmar arqueo") titled = l->property("look").toString() == "registerDialogTitle";
    EXPECT_TRUE(titled);
    auto* review = d->findChild<components::BusyButton*>("Review");
    auto* go = d->findChild<components::BusyButton*>("Go");
    ASSERT_TRUE(review && go);
    EXPECT_LT(review->geometry().x(), go->geometry().x());
    // QRect::right() is x + width - 1. In a dialog 600 wide, a button ending at 576 reports 575
    // against a bound of 574, which leaves one pixel of slack.
    EXPECT_GE(go->geometry().right(), d->width() - 24 - 2);  // at the right end
    testsupport::saveScreen(d, "message_dialog_two_buttons");
}

TEST_F(MessageDialogTest, PlainButtonsKeepTheirLeastSize) {
    auto answer = open(window_.get(), {.name = "Alert",
                                       .title = "¡Atención!",
                                       .text = "Sonrie, llama a tu supervisor",
                                       .buttons = {{.text = "OK", .name = "AlertOk", .minimum = {100, 44}}},
                                       .minWidth = 360});
    auto* d = testsupport::waitForDialog<components::MessageDialog>();
    ASSERT_NE(d, nullptr);
    auto* ok = d->findChild<QPushButton*>("AlertOk");
    ASSERT_NE(ok, nullptr);
    // A search for QPushButton also finds BusyButton, as the next test does with Review, so the
    // cast is what shows that a button given no tone stays a plain one.
    EXPECT_EQ(dynamic_cast<components::BusyButton*>(ok), nullptr);
    EXPECT_GE(ok->width(), 100);
    EXPECT_GE(ok->height(), 44);
    EXPECT_GE(d->width(), 360);
}

// How a cashier closes it, and what the opener hears.
TEST_F(MessageDialogTest, TheAnswerIsTheButtonPressedOrNoneWhenDismissed) {
    const struct {
        const char* how;
        std::function<void(QDialog*)> close;
        std::optional<int> answer;
    } cases[] = {
        {"first button", [](QDialog* d) { d->findChild<QPushButton*>("Review")->click(); }, 0},
        {"second button", [](QDialog* d) { d->findChild<QPushButton*>("Go")->click(); }, 1},
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt},
        {"Enter presses nothing, then Escape",
         [](QDialog* d) {
             d->findChild<QPushButton*>("Go")->setFocus();
             QTest::keyClick(d->focusWidget(), Qt::Key_Return);
             // Gives a wrongly accepted Enter time to close the dialog before its visibility is
             // checked. A failed ASSERT leaves only this lambda, so the checks in the loop below
             // still run.
             testsupport::spinFor(20ms);
             ASSERT_TRUE(d->isVisible());
             QTest::keyClick(d, Qt::Key_Escape);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto answer = open(window_.get(), twoButtons());
        auto* d = testsupport::waitForDialog<components::MessageDialog>();
        ASSERT_NE(d, nullptr);
        c.close(d);
        // The coroutine resumes through the event loop, so the answer may come some turns after
        // the click or key.
        ASSERT_TRUE(testsupport::spinUntil([&] { return answer->done; }, 2s));
        EXPECT_EQ(answer->index, c.answer);
        testsupport::spinFor(20ms);  // the closed dialog is deleted on a later turn
    }
}

TEST_F(MessageDialogTest, GoingWithItsOpenerIsADismissal) {
    auto answer = open(window_.get(), twoButtons());
    ASSERT_NE(testsupport::waitForDialog<components::MessageDialog>(), nullptr);
    // Destroys the opener while showMessage is still suspended. The coroutine must end with no
    // index rather than hang, and TearDown makes no use of window_, so leaving it empty is fine.
    window_.reset();
    ASSERT_TRUE(testsupport::spinUntil([&] { return answer->done; }, 2s));
    EXPECT_EQ(answer->index, std::nullopt);
}

}  // namespace
