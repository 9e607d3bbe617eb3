/*
 * Awaits dialogs from small coroutines and checks what each way of closing hands back. A coroutine
 * runs up to its co_await when called, which opens the dialog and returns to the test; the test
 * then closes the dialog and spins the event loop until `done` is set. A value comes back only
 * when the dialog was closed with one of the awaited type, and otherwise the optional is empty.
 * openDialogs gives the test access to a dialog that the coroutine created itself.
 */
#include "support/event_loop.h"
#include "viewkit/dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct Choice {
    QString what;
};

// A dialog that closes itself with a value from its button.
class ChoiceDialog : public QDialog {
public:
    explicit ChoiceDialog(QWidget* parent) : QDialog(parent) {
        setObjectName("ChoiceDialog");
        auto* b = new QPushButton("Tarjeta", this);
        b->setObjectName("Card");
        connect(b, &QPushButton::clicked, this, [this] { viewkit::closeDialog(this, Choice{"card"}); });
        (new QVBoxLayout(this))->addWidget(b);
    }
};

// `out` and `done` refer to locals of the test, so the test has to wait for `done` before it
// returns; a later resume would write to dead variables.
QCoro::Task<void> ask(QWidget* parent, std::optional<Choice>& out, bool& done) {
    out = co_await viewkit::showDialog<Choice>(new ChoiceDialog(parent));
    done = true;
}

TEST(ShowDialog, ResumesWithTheValueWithoutANestedLoop) {
    QWidget opener;
    opener.show();
    std::optional<Choice> got;
    bool done = false;
    auto task = ask(&opener, got, done);
    // We are here while the dialog is open: nothing blocked.
    EXPECT_FALSE(done);
    auto dialogs = viewkit::openDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    QPointer<QDialog> dialog = dialogs.front();
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QPushButton*>("Card")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    // The deletion is deferred, so the test sends the pending event itself before it looks at the
    // QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());  // the dialog is deleted once closed
    ASSERT_TRUE(got);
    EXPECT_EQ(got->what, "card");
}

TEST(ShowDialog, DismissingGivesNothing) {
    QWidget opener;
    // Filled beforehand so that an empty optional at the end proves the coroutine wrote the
    // result, and is not just the starting value.
    std::optional<Choice> got = Choice{"x"};
    bool done = false;
    auto task = ask(&opener, got, done);
    viewkit::openDialogs().front()->reject();  // Escape / close button
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    EXPECT_FALSE(got);
}

TEST(ShowDialog, AcceptedWithoutAValueOfTheAskedTypeGivesNothing) {
    QWidget opener;
    std::optional<Choice> got = Choice{"x"};
    bool done = false;
    auto task = ask(&opener, got, done);
    // 42 is an int while `ask` awaits a Choice. The mismatch ends the wait with an empty optional
    // rather than an exception or a converted value.
    viewkit::closeDialog(viewkit::openDialogs().front(), 42);  // wrong type
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    EXPECT_FALSE(got);
}

TEST(ShowDialog, OpenerDestroyedWhileOpenGivesNothing) {
    auto* opener = new QWidget;
    std::optional<Choice> got = Choice{"x"};
    bool done = false;
    auto task = ask(opener, got, done);
    // The dialog is a child of the opener, so it is destroyed without ever being accepted or
    // rejected. The await must still finish, or the coroutine would hang, and the dialog must
    // leave the open list.
    delete opener;  // takes the dialog with it
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    EXPECT_FALSE(got);
    EXPECT_TRUE(viewkit::openDialogs().isEmpty());
}

// Takes an existing dialog instead of making one, so the same object can be awaited twice.
QCoro::Task<void> askWith(QDialog* d, std::optional<Choice>& out, bool& done) {
    out = co_await viewkit::showDialog<Choice>(d);
    done = true;
}

TEST(ShowDialog, AReusableDialogIsHiddenNotDeletedAndShownAgain) {
    QWidget opener;
    opener.show();
    QPointer<QDialog> dialog = new ChoiceDialog(&opener);
    viewkit::setReusable(dialog, true);
    std::optional<Choice> got;
    bool done = false;
    auto first = askWith(dialog, got, done);
    dialog->findChild<QPushButton*>("Card")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    // Flushes deferred deletes, so a deletion wrongly requested on close would show in the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(viewkit::openDialogs().isEmpty());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->what, "card");

    // Without this the next spinUntil would return at once on the first round's flag. `got` still
    // holds "card", so finding it empty later proves that the second round wrote its own result.
    done = false;
    auto second = askWith(dialog, got, done);
    EXPECT_EQ(viewkit::openDialogs(), QList<QDialog*>{dialog.data()});  // listed once
    dialog->accept();                                                   // no value this time
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    EXPECT_FALSE(got);
}

QCoro::Task<void> askCode(QDialog* d, int& out, bool& done) {
    out = co_await viewkit::showDialog(d);
    done = true;
}

TEST(ShowDialog, PlainDialogGivesItsResultCode) {
    QWidget opener;
    // -1 is neither QDialog::Rejected (0) nor Accepted (1), so the final check cannot pass on the
    // starting value.
    int code = -1;
    bool done = false;
    auto* d = new QDialog(&opener);
    auto task = askCode(d, code, done);
    d->accept();
    ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
    EXPECT_EQ(code, QDialog::Accepted);
}

}  // namespace
