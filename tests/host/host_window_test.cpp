// The host's window and the keyboard: when the window is activated its content gets the keyboard, but a
// control inside the content that already holds the window's focus keeps it. Taps and keys go as the window
// system sends them: a first tap on a window that is not active yet (after a dialog closed, with no window
// manager to hand the focus back) reaches the field before the window's activation does.
#include "host/base_window.h"
#include "support/event_loop.h"
#include "support/taps.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(HostWindow, ActivationGivesTheContentTheKeyboardAndKeepsTheFieldATapFocused) {
    struct Case {
        const char* name;
        bool passwordHadTheFocus;  // before the window lost the activation
        bool tapOnEmail;           // the tap that activates the window lands on the e-mail field
        const char* typedInto;     // what takes the keys typed after the activation
    };
    const Case cases[] = {
        {"the tap that activates the window", true, true, "email"},
        {"an activation without a tap", true, false, "password"},
        {"an activation with nothing focused inside", false, false, "content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::BaseWindow window;
        ASSERT_TRUE(window.createNativeWindow("Corvane POS", QPoint(10, 10), QSize(800, 600)));
        auto* content = new QWidget;
        content->setObjectName("content");
        content->setFocusPolicy(Qt::StrongFocus);
        auto* column = new QVBoxLayout(content);
        auto* email = new QLineEdit;
        email->setObjectName("email");
        column->addWidget(email);
        auto* password = new QLineEdit;
        password->setObjectName("password");
        column->addWidget(password);
        window.attachContent(content);
        window.showNormalWindow();
        ASSERT_TRUE(testsupport::spinUntil([&] { return window.isActiveWindow(); }));
        if (c.passwordHadTheFocus)
            password->setFocus();
        else
            content->clearFocus();
        QApplication::setActiveWindow(nullptr);  // a dialog came and went: nothing is active
        ASSERT_FALSE(window.isActiveWindow());

        if (c.tapOnEmail) testsupport::tapAt(email);
        QApplication::setActiveWindow(&window);  // the window system's activation follows the tap
        for (const char ch : std::string("ana@x.mx")) QTest::keyClick(window.windowHandle(), ch);

        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), c.typedInto);
        const QString typed = QStringLiteral("ana@x.mx");
        EXPECT_EQ(email->text(), std::string(c.typedInto) == "email" ? typed : QString());
        EXPECT_EQ(password->text(), std::string(c.typedInto) == "password" ? typed : QString());
    }
}

}  // namespace
