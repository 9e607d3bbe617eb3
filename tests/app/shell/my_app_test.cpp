/*
 * Checks how the root view turns session states into the page on screen. The HomeSelection cases
 * call the static choice directly and compare object names or pointers, while the RootView cases
 * build a whole MyApp, through Root or by hand. There the fake repository's scripted answers pass
 * through the AuthCubit and come out as the navigator's home or as a snack bar text. The session
 * check runs on the event loop, so a case that needs a settled home spins until it appears before
 * acting on it.
 */
#include "app/authenticated_app_wrapper.h"
#include "app/my_app.h"
#include "fake_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "services/navigation_service.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "themes/app_style_sheet.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Only the organisation varies between cases: empty for the user who has yet to pick a type,
// "org-1" or "org-2" for one who is let in. The registers list C1 and C2, so a case can select the
// second.
AppUser member(std::string org) {
    AppUser u;
    u.uid = "u1";
    u.email = "cajero@corvane.test";
    u.orgId = std::move(org);
    u.branchId = "suc-centro";
    u.registers = cloud::Map{{"cash", cloud::List{"C1", "C2"}}};
    return u;
}

// A root view over a scripted repository and a session holder with a short sign-out pause.
struct Root {
    // Borrowed: the scope inside `app` owns the fake, so this pointer holds only while `app`
    // lives.
    FakeAuthRepo* repo = nullptr;
    std::unique_ptr<MyApp> app;

    // The script runs on the fake in the same callback that puts it in the scope, so a gate or a
    // current user set there is in place before the cubit's factory fetches the repository and
    // starts the check.
    explicit Root(std::function<void(FakeAuthRepo&)> script = nullptr) {
        app = std::make_unique<MyApp>(
            [&](AppScope& s) {
                auto fake = std::make_unique<FakeAuthRepo>();
                repo = fake.get();
                s.put<AuthRepo>(std::move(fake));
                if (script) script(*repo);
            },
            [](AppScope& s) {
                s.provide<AuthCubit>([](AppScope& sc) {
                    // The check's task is dropped, so its outcome is seen only through the state
                    // the cubit publishes.
                    auto c = std::make_unique<AuthCubit>(sc.get<AuthRepo>(), 1ms);
                    (void)c->checkAuth();
                    return c;
                });
            });
        app->resize(1280, 720);
        app->show();
    }
    AuthCubit& auth() { return app->scope().get<AuthCubit>(); }
    // The navigator's home is a builder, and the page is its direct child. The null name matches a
    // child of any name, and the direct-only option keeps the search out of the page's own
    // widgets. It is looked up afresh on each call because a change of state can replace the page.
    QWidget* home() const {
        auto* builder = app->navigator()->home();
        return builder ? builder->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    QString homeName() const { return home() ? home()->objectName() : QString(); }
    // Empty when no notice is up, so a missing notice fails the text comparison instead of
    // dereferencing null.
    QString snackText() const {
        auto* host = viewkit::SnackBarHost::of(app.get());
        if (!host->current()) return {};
        return host->current()->findChild<QLabel*>("SnackBarMessage")->text();
    }
};

void screenshot(QWidget* w, const char* name) { testsupport::saveScreen(w, name); }

TEST(HomeSelection, EachStateChoosesItsHome) {
    struct Case {
        AuthState state;
        const char* home;
    };
    // The state's type decides, not its contents. An error has no page of its own and waits like
    // the two states before it; its message is told by a notice instead.
    const std::vector<Case> cases = {
        {AuthInitial{}, "WaitingPage"},
        {AuthLoading{}, "WaitingPage"},
        {AuthError{"x"}, "WaitingPage"},
        {Unauthenticated{}, "AuthPage"},
        {NeedsUserTypeSelection{member("")}, "UserTypeSelectionPage"},
        {Authenticated{member("org-1")}, "AuthenticatedAppWrapper"},
    };
    for (const auto& c : cases) {
        // With no current home to keep, the call returns a new widget, which the case has to
        // delete.
        std::unique_ptr<QWidget> w(MyApp::homeFor(c.state, nullptr));
        EXPECT_EQ(w->objectName(), c.home);
    }
}

TEST(HomeSelection, TheSameKindOfHomeIsKept) {
    std::unique_ptr<QWidget> waiting(MyApp::homeFor(AuthInitial{}, nullptr));
    // Compared as a raw pointer: the returned widget is the one `waiting` already owns, and a
    // second owner would delete it twice.
    EXPECT_EQ(MyApp::homeFor(AuthLoading{}, waiting.get()), waiting.get());
    std::unique_ptr<QWidget> wrapper(MyApp::homeFor(Authenticated{member("org-1")}, nullptr));
    AppUser other = member("org-2");
    EXPECT_EQ(MyApp::homeFor(Authenticated{other}, wrapper.get()), wrapper.get());
    // Keeping the wrapper does not keep its old user: it was made for "org-1" and now holds
    // "org-2".
    EXPECT_EQ(static_cast<AuthenticatedAppWrapper*>(wrapper.get())->user().orgId, "org-2");
    // A home of another kind is a new widget, and the old one stays with its owner, so both
    // pointers delete their own.
    std::unique_ptr<QWidget> signIn(MyApp::homeFor(Unauthenticated{}, wrapper.get()));
    EXPECT_NE(signIn.get(), wrapper.get());
}

TEST(RootView, WaitsForTheSessionCheckThenShowsTheSignInPage) {
    // Holds the session check open, so the waiting page can be examined and drawn before the gate
    // completes.
    auto gate = std::make_shared<viewkit::Completer<bool>>();
    Root root([&](FakeAuthRepo& r) { r.gate = gate; });
    EXPECT_EQ(root.homeName(), "WaitingPage");
    EXPECT_NE(root.home()->findChild<QWidget*>("WaitingIndicator"), nullptr);
    screenshot(root.app.get(), "my_app_waiting");
    gate->complete(true);
    ASSERT_TRUE(testsupport::spinUntil([&] { return root.homeName() == "AuthPage"; }));
    screenshot(root.app.get(), "my_app_sign_in");
    // Code without a widget at hand reaches the navigator and the scope through these keys, so
    // they must point at this very app.
    EXPECT_EQ(navigationService().navigatorKey.currentState(), root.app->navigator());
    EXPECT_EQ(navigationService().providersKey.current(), &root.app->scope());
}

// The start parses only the rules of the views the program opens with; the whole sheet follows the first
// paint on screen, before any other view can be reached.
TEST(RootView, TheWholeStyleSheetFollowsTheFirstPaintOnScreen) {
    // The sheet belongs to the application, not to a window, so an earlier case may have left the
    // whole one in place.
    qApp->setStyleSheet(QString());
    auto gate = std::make_shared<viewkit::Completer<bool>>();
    // Built by hand because Root shows its window in the constructor, and the first checks here
    // need a view that has not been shown.
    auto app = std::make_unique<MyApp>(
        [&](AppScope& s) {
            auto fake = std::make_unique<FakeAuthRepo>();
            fake->gate = gate;
            s.put<AuthRepo>(std::move(fake));
        },
        [](AppScope& s) {
            s.provide<AuthCubit>([](AppScope& sc) { return std::make_unique<AuthCubit>(sc.get<AuthRepo>(), 1ms); });
        });
    EXPECT_EQ(qApp->styleSheet(), firstViewsStyleSheet());
    (void)app->grab();  // drawn off screen: not yet
    // Leaves time for a deferred change, so a whole sheet wrongly set off by the off-screen
    // drawing would be caught by the next line.
    testsupport::spinFor(20ms);
    EXPECT_EQ(qApp->styleSheet(), firstViewsStyleSheet());
    app->resize(1280, 720);
    app->show();
    ASSERT_TRUE(testsupport::spinUntil([] { return qApp->styleSheet() == appStyleSheet(); }));
    gate->complete(false);
}

TEST(RootView, AFailedSignInShowsItsNoticeOverTheSignInPage) {
    Root root;
    ASSERT_TRUE(testsupport::spinUntil([&] { return root.homeName() == "AuthPage"; }));
    // The answer pairs a user with an error. With no user, the bracketed code is what leads to the
    // AUT400 notice, and the raw text does not reach the screen.
    root.repo->loginAnswer = {std::nullopt, std::string("[firebase_auth/invalid-credential] wrong")};
    testsupport::await(root.auth().login("a@b.c", "x"));
    EXPECT_EQ(root.homeName(), "AuthPage");
    EXPECT_EQ(root.snackText(), "Usuario o Password incorrecto. (AUT400)");
}

TEST(RootView, AnErrorAloneShowsItsNoticeOverTheWaitingIndicator) {
    Root root([](FakeAuthRepo& r) { r.currentUser = {member("org-1"), {}}; });
    // Starting from the authenticated home shows that the waiting page seen later comes from the
    // error and is not left over from the start.
    ASSERT_TRUE(testsupport::spinUntil([&] { return root.homeName() == "AuthenticatedAppWrapper"; }));
    // A state holder that publishes the error alone: the home waits, the notice tells why.
    struct Publisher : AuthCubit {
        using AuthCubit::publish;
    };
    static_cast<Publisher&>(root.auth()).publish(AuthError{"Error al actualizar sucursal: x"});
    EXPECT_EQ(root.homeName(), "WaitingPage");
    EXPECT_EQ(root.snackText(), "Error al actualizar sucursal: x");
}

TEST(RootView, SigningOutPopsThePushedPagesAfterTheFrame) {
    Root root([](FakeAuthRepo& r) { r.currentUser = {member("org-1"), {}}; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return root.homeName() == "AuthenticatedAppWrapper"; }));
    auto* terminal = new QLabel("terminal");
    terminal->setObjectName("TerminalPage");
    root.app->navigator()->push(terminal);
    testsupport::await(root.auth().logout());
    EXPECT_EQ(root.homeName(), "AuthPage");
    // The home beneath changes first and the pushed page goes later, so "TerminalPage" may still
    // be on top when logout returns.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !root.app->navigator()->canPop(); }));
    // The top entry is the builder around the page, so the sign-in page is searched for among its
    // descendants.
    EXPECT_EQ(root.app->navigator()->top()->findChild<QWidget*>("AuthPage") != nullptr, true);
}

TEST(RootView, WrapperMountsOncePerAuthenticatedStretch) {
    Root root([](FakeAuthRepo& r) { r.currentUser = {member("org-1"), {}}; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return root.homeName() == "AuthenticatedAppWrapper"; }));
    auto* wrapper = static_cast<AuthenticatedAppWrapper*>(root.home());
    ASSERT_TRUE(testsupport::spinUntil([&] { return wrapper->mountCount() == 1; }));
    root.auth().selectCashRegister("C2");  // a re-emitted Authenticated
    // Gives a wrong second mount time to happen before the count is read again.
    testsupport::spinFor(20ms);
    EXPECT_EQ(root.home(), wrapper);
    EXPECT_EQ(wrapper->mountCount(), 1);
    screenshot(root.app.get(), "my_app_authenticated_wrapper");

    // Becomes null by itself when the wrapper is deleted. A plain address would not tell, since a
    // new wrapper could be given the same one.
    QPointer<AuthenticatedAppWrapper> first(wrapper);
    testsupport::await(root.auth().logout());
    root.repo->loginAnswer = {member("org-1"), {}};
    testsupport::await(root.auth().login("a", "b"));
    // A widget released with deleteLater goes only when its deferred delete event is delivered, so
    // those events are sent here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());  // the sign-in page came in between: a new stretch, a new wrapper
    auto* again = static_cast<AuthenticatedAppWrapper*>(root.home());
    ASSERT_EQ(again->objectName(), "AuthenticatedAppWrapper");
    ASSERT_TRUE(testsupport::spinUntil([&] { return again->mountCount() == 1; }));
}

TEST(RootView, TearingDownClosesTheStateHolders) {
    // Both variables outlive the inner block. The signal shows that the holder was closed and the
    // null pointer that it was destroyed; neither alone proves the other.
    QPointer<AuthCubit> auth;
    bool closed = false;
    {
        Root root;
        auth = &root.auth();
        QObject::connect(auth.data(), &viewkit::CubitBase::closed, [&] { closed = true; });
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(auth.isNull());
}

}  // namespace
