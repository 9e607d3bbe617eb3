// The sign-in and sign-up pages driven offscreen: their three width layouts, the field checks, the
// keyboard order, and the switch between them.
#include "app/authpages/recording_auth_repo.h"
#include "components/google_sign_in_button.h"
#include "components/lottie_view.h"
#include "components/my_button.h"
#include "components/my_text_field.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/auth/presentation/pages/auth_page.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/auth/presentation/pages/register_page.h"
#include "features/auth/presentation/widgets/auth_frame.h"
#include "support/clipping.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "themes/app_style_sheet.h"
#include "viewkit/scope.h"
#include "viewkit/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Each test hosts a page in a bare top-level window whose scope supplies an AuthCubit over a
// recording repository. Tests drive the widgets by object name, then read which calls reached the
// repository. Several tests call SetUp and TearDown inside a loop to get a fresh window for each
// case; the framework's own TearDown then finds null pointers, and resetting those does nothing.
class AuthPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pages take their look from the application's style sheet, as in the program.
        qApp->setStyleSheet(appStyleSheet());
        scope_ = std::make_unique<viewkit::Scope>();
        // The cubit has to work on this very repo_ object, because the tests read the recorded
        // calls from it afterwards.
        scope_->put<AuthCubit>(std::make_unique<AuthCubit>(repo_, 0ms));
        window_ = std::make_unique<QWidget>();
        // A layout constructed with a parent widget installs itself there and belongs to it, so
        // the pointer need not be kept.
        new QVBoxLayout(window_.get());
        // Without margins the page gets the full window width, which is the condition host() waits
        // for and the one the breakpoints are tested against.
        window_->layout()->setContentsMargins(0, 0, 0, 0);
        scope_->attachTo(window_.get());
    }
    void TearDown() override {
        // The window goes first, so the pages inside it are destroyed while the scope and the
        // cubit it holds still exist.
        window_.reset();
        scope_.reset();
    }

    // Adds the page to the window, which becomes its owner through the layout, then sizes and
    // shows it. Layout work is driven by events, so the helper spins until the page has the
    // requested width, for at most two seconds, before any geometry is read. It returns the same
    // pointer, typed, for further checks.
    template <typename Page>
    Page* host(Page* page, int width, int height = 820) {
        window_->layout()->addWidget(page);
        window_->resize(width, height);
        window_->show();
        // Qt gives keyboard focus only within the active window, and offscreen no user activates
        // it; without this the focus checks would fail.
        QApplication::setActiveWindow(window_.get());
        testsupport::spinUntil([&] { return page->width() == width; }, 2s);
        QApplication::processEvents();
        return page;
    }

    // Returns the first widget of that name that is not hidden inside the window, or null without
    // failing the test. That makes it the lookup for asserting that something is absent, where
    // find() would record a failure.
    QWidget* shown(const char* objectName) const {
        for (auto* w : window_->findChildren<QWidget*>(objectName))
            if (w->isVisibleTo(window_.get())) return w;
        return nullptr;
    }
    // Records a failure both when no visible widget has the name and when the one found is not a
    // T. The test keeps running and gets null, so a caller that cannot go on without the widget
    // adds its own ASSERT.
    template <typename T = QWidget>
    T* find(const char* objectName) const {
        auto* w = qobject_cast<T*>(shown(objectName));
        EXPECT_NE(w, nullptr) << "no visible " << objectName;
        return w;
    }

    // An empty string stands for no snack-bar host, no current message or no message label, so
    // tests can compare the result without null checks.
    QString snackText() const {
        auto* host = viewkit::SnackBarHost::of(window_.get());
        if (!host || !host->current()) return {};
        auto* label = host->current()->findChild<QLabel*>("SnackBarMessage");
        return label ? label->text() : QString();
    }

    // Sends real key presses to the focused line edit instead of setting its text, so the field's
    // input handling takes part. A failing ASSERT here leaves only this helper, not the test that
    // called it.
    void type(const char* fieldName, const QString& text) {
        auto* field = find<MyTextField>(fieldName);
        ASSERT_NE(field, nullptr);
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
    void click(const char* objectName) {
        auto* w = find<QAbstractButton>(objectName);
        ASSERT_NE(w, nullptr);
        // The centre matters: a MyButton has an outer margin that ignores clicks, as
        // ClickingTheMarginOfTheButtonDoesNothing checks.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }

    RecordingAuthRepo repo_;
    std::unique_ptr<viewkit::Scope> scope_;
    std::unique_ptr<QWidget> window_;
};

// The last width of one layout and the first of the next, at both breakpoints: 599 and 600, then
// 999 and 1000.
std::vector<int> kWidths = {599, 600, 999, 1000};

// States the breakpoints a second time, apart from widthLayoutFor, so that moving one in the
// program makes the tests fail. For example 999 misses the first test, passes the second and gives
// Medium.
WidthLayout expectedLayout(int w) {
    return w >= 1000 ? WidthLayout::Wide : w >= 600 ? WidthLayout::Medium : WidthLayout::Narrow;
}

}  // namespace

// A breakpoint belongs to the wider layout: 600 is already Medium and 1000 already Wide. Zero and
// 1920 cover the ends of the range.
TEST(WidthLayouts, Breakpoints) {
    const std::pair<int, WidthLayout> cases[] = {{0, WidthLayout::Narrow},   {599, WidthLayout::Narrow},
                                                 {600, WidthLayout::Medium}, {999, WidthLayout::Medium},
                                                 {1000, WidthLayout::Wide},  {1920, WidthLayout::Wide}};
    for (auto [w, l] : cases) EXPECT_EQ(widthLayoutFor(w), l) << w;
}

TEST_F(AuthPagesTest, LoginLayoutsAtTheBreakpoints) {
    for (int width : kWidths) {
        SCOPED_TRACE(width);
        // A new window for each width, so every layout is checked as a first arrangement and not
        // as the result of a resize.
        SetUp();
        auto* page = host(new LoginPage([] {}), width);
        const WidthLayout layout = expectedLayout(width);
        EXPECT_EQ(page->currentLayout(), layout);
        auto* card = find("LoginCard");
        ASSERT_NE(card, nullptr);
        // Looked up with shown(), since the narrow layout is expected to have no animation; the
        // other two cases assert that it is there.
        auto* animation = qobject_cast<LottieView*>(shown("LoginAnimation"));
        switch (layout) {
            case WidthLayout::Wide: {
                auto* side = find("LoginSidePane");
                ASSERT_NE(side, nullptr);
                // Two fifths and three fifths of the width.
                EXPECT_NEAR(side->width(), width * 2 / 5, 4);
                EXPECT_LE(card->width(), 520);
                // Compares the card's left edge, in page coordinates, with the pane's width. At
                // 1000 the pane is about 400 wide, so the card must start at x 400 or further
                // right and cannot overlap it.
                EXPECT_GE(card->mapTo(page, QPoint(0, 0)).x(), side->width());
                ASSERT_NE(animation, nullptr);
                EXPECT_EQ(animation->size(), QSize(220, 220));
                EXPECT_NE(find<QLabel>("LoginWideTitle"), nullptr);
                EXPECT_EQ(find<QLabel>("LoginWideTitle")->text(), "Bienvenido a Corvane POS");
                EXPECT_EQ(find<QLabel>("LoginWideSubtitle")->text(), "POS");
                break;
            }
            case WidthLayout::Medium: {
                auto* row = find("LoginMediumRow");
                ASSERT_NE(row, nullptr);
                EXPECT_LE(row->width(), 720);
                EXPECT_EQ(shown("LoginSidePane"), nullptr);
                ASSERT_NE(animation, nullptr);
                EXPECT_EQ(animation->size(), QSize(180, 180));
                EXPECT_EQ(find<QLabel>("LoginMediumTitle")->text(), "Bienvenido");
                // Art on the left half, the card on the right half; at the narrowest medium widths the card
                // takes what its single-line texts need and the art gives way.
                EXPECT_LT(animation->mapTo(row, QPoint(0, 0)).x(), row->width() / 2);
                // The smaller bound applies. With a row of 720 and a card minimum of 300 it is
                // min(348, 420) = 348, near the middle; with a row of 560 and a minimum of 330 it
                // is min(268, 230) = 230, so the card may reach into the left half.
                EXPECT_GE(card->mapTo(row, QPoint(0, 0)).x(),
                          std::min(row->width() / 2 - 12, row->width() - card->minimumSizeHint().width()));
                break;
            }
            case WidthLayout::Narrow:
                EXPECT_NE(shown("LoginNarrowLayout"), nullptr);
                EXPECT_EQ(shown("LoginSidePane"), nullptr);
                EXPECT_EQ(shown("LoginMediumRow"), nullptr);
                EXPECT_EQ(animation, nullptr);
                break;
        }
        TearDown();
    }
}

TEST_F(AuthPagesTest, RegisterLayoutsAtTheBreakpoints) {
    for (int width : kWidths) {
        SCOPED_TRACE(width);
        SetUp();
        auto* page = host(new RegisterPage([] {}), width);
        const WidthLayout layout = expectedLayout(width);
        EXPECT_EQ(page->currentLayout(), layout);
        auto* card = find("RegisterCard");
        ASSERT_NE(card, nullptr);
        // Null when the icon is not visible, which the narrow case expects. Unlike qobject_cast,
        // dynamic_cast does not need the target class to declare Q_OBJECT.
        auto* lock = dynamic_cast<PaintedIcon*>(shown("RegisterLockIcon"));
        if (layout == WidthLayout::Wide) {
            EXPECT_NEAR(find("RegisterSidePane")->width(), width * 2 / 5, 4);
            EXPECT_LE(card->width(), 560);
            ASSERT_NE(lock, nullptr);
            EXPECT_EQ(lock->size(), QSize(140, 140));
            EXPECT_EQ(find<QLabel>("RegisterWideTitle")->text(), QString::fromUtf8("Regístrate en Corvane"));
            EXPECT_EQ(find<QLabel>("RegisterWideSubtitle")->text(), "Crea tu cuenta y empieza a vender");
        } else if (layout == WidthLayout::Medium) {
            EXPECT_LE(find("RegisterMediumRow")->width(), 820);
            ASSERT_NE(lock, nullptr);
            EXPECT_EQ(lock->size(), QSize(120, 120));
            EXPECT_EQ(find<QLabel>("RegisterMediumTitle")->text(), "Crea tu cuenta");
        } else {
            EXPECT_EQ(lock, nullptr);
            EXPECT_NE(shown("RegisterNarrowLayout"), nullptr);
        }
        TearDown();
    }
}

// Crossing a breakpoint re-arranges the page but keeps what was typed.
TEST_F(AuthPagesTest, ResizingKeepsTheTypedText) {
    auto* page = host(new LoginPage([] {}), 1200);
    type("LoginEmailField", "ana@corvane.test");
    // Starting from Wide at 1200, these widths give Medium, Narrow and Wide again, so the last
    // step crosses both breakpoints at once. The field is looked up anew each time, which also
    // proves it is visible in the new arrangement.
    for (int width : {800, 400, 1100}) {
        window_->resize(width, 700);
        testsupport::spinUntil([&] { return page->width() == width; }, 2s);
        EXPECT_EQ(page->currentLayout(), expectedLayout(width));
        EXPECT_EQ(find<MyTextField>("LoginEmailField")->text(), "ana@corvane.test");
    }
}

// The card joins the frame with its first arrangement. A frame that never got one (a page made and dropped
// before it was ever sized) still takes its card with it; an arranged card is part of the frame's tree.
TEST_F(AuthPagesTest, TheFrameOwnsItsCardBeforeAndAfterItsFirstArrangement) {
    // QPointer becomes null when its widget is destroyed, which is how the checks below observe
    // that the card went with its frame.
    QPointer<QWidget> card = new QWidget;
    delete new AuthFrame(card, {});
    EXPECT_TRUE(card.isNull());

    card = new QWidget;
    auto* frame = host(new AuthFrame(card, {}), 700);
    EXPECT_TRUE(frame->hasLayout());
    EXPECT_TRUE(frame->isAncestorOf(card));
    EXPECT_TRUE(card->isVisible());
    // Deleting the frame also takes it out of the window's layout, so the window is left without a
    // dangling child for TearDown.
    delete frame;
    EXPECT_TRUE(card.isNull());
}

// The program opens with the first views' rules alone: the pages look the same under them as under the
// whole sheet. (Each picture shows the animations' first frame: they move between the two.)
TEST_F(AuthPagesTest, TheFirstViewsRulesAloneGiveThePagesTheirLook) {
    for (const bool login : {true, false}) {
        qApp->setStyleSheet(appStyleSheet());
        // The cast gives both branches of the conditional a common type, as the two page classes
        // are otherwise unrelated pointers here.
        QWidget* page = login ? static_cast<QWidget*>(new LoginPage([] {})) : new RegisterPage([] {});
        host(page, 1280, 720);
        // Pending events run before the grab, so a style sheet that was just set has been applied
        // and laid out. Each animation is then put on frame 0, or the two pictures could differ by
        // timing alone.
        auto picture = [page] {
            QApplication::processEvents();
            for (auto* animation : page->findChildren<LottieView*>()) animation->showFrame(0);
            return page->grab().toImage();
        };
        const QImage whole = picture();
        qApp->setStyleSheet(firstViewsStyleSheet());
        // Image equality compares the pixels, so one rule missing from the smaller sheet that
        // changes even a single pixel fails the test.
        EXPECT_EQ(picture(), whole) << (login ? "login" : "register");
        // This loop keeps one window for both pages, so the first must be gone before the second
        // is added, or they would share the space.
        delete page;
    }
}

TEST_F(AuthPagesTest, NarrowCardScrollsWhenTheWindowIsLow) {
    host(new RegisterPage([] {}), 420, 300);
    auto* scroll = find<QAbstractScrollArea>("RegisterNarrowLayout");
    ASSERT_NE(scroll, nullptr);
    // A scroll bar's maximum above zero means that the content is taller than the viewport: at 300
    // high the form does not fit and stays reachable by scrolling.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(AuthPagesTest, LoginCardContents) {
    // The wide layout is used because it shows the animation, whose asset is checked at the end;
    // the narrow one has none.
    host(new LoginPage([] {}), 1000);
    EXPECT_EQ(find<QLabel>("LoginCardTitle")->text(), "Bienvenido a Corvane POS");
    auto* email = find<MyTextField>("LoginEmailField");
    auto* password = find<MyTextField>("LoginPasswordField");
    EXPECT_EQ(email->labelText(), "Email");
    EXPECT_EQ(email->hintText(), "Email");
    EXPECT_FALSE(email->isObscured());
    EXPECT_EQ(password->labelText(), QString::fromUtf8("Contraseña"));
    EXPECT_EQ(password->hintText(), QString::fromUtf8("Contraseña"));
    EXPECT_TRUE(password->isObscured());
    EXPECT_EQ(find<MyButton>("LoginButton")->text(), QString::fromUtf8("Iniciar Sesión"));
    EXPECT_EQ(find<QPushButton>("RegisterLink")->text(), QString::fromUtf8("Regístrate Ahora"));
    EXPECT_EQ(find<QPushButton>("GoogleSignInButtonButton")->text(), "Sign In with Google");
    EXPECT_FALSE(find<QPushButton>("GoogleSignInButtonButton")->icon().isNull()) << "logo asset not found";
    EXPECT_TRUE(find<QLabel>("LoginFooter")->text().contains(QString::fromUtf8("♥")));
    auto* animation = qobject_cast<LottieView*>(shown("LoginAnimation"));
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->isLoaded()) << "assets/login_kiosk.json not found";
    EXPECT_TRUE(animation->isPlaying());
}

TEST_F(AuthPagesTest, FloatingLabelAndHint) {
    host(new LoginPage([] {}), 1000);
    auto* email = find<MyTextField>("LoginEmailField");
    auto* password = find<MyTextField>("LoginPasswordField");
    // Puts the focus elsewhere first, so the email field is known to be both empty and unfocused,
    // the one state tested here in which its label rests inside.
    password->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(email->labelFloats());
    EXPECT_TRUE(email->lineEdit()->placeholderText().isEmpty());  // the hint shows only when focused
    email->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(email->labelFloats());
    EXPECT_EQ(email->lineEdit()->placeholderText(), "Email");
    QTest::keyClicks(email->lineEdit(), "a");
    password->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(email->labelFloats());  // content keeps it above
    QTest::keyClicks(password->lineEdit(), "secret");
    // displayText() is what the field paints: six bullets for the six letters of "secret". text()
    // would return the letters themselves.
    EXPECT_EQ(password->lineEdit()->displayText(), QString(6, QChar(0x2022)));
}

TEST_F(AuthPagesTest, LoginValidation) {
    struct Case {
        const char* email;
        const char* password;
        bool signsIn;
    };
    const Case cases[] = {
        {"", "", false},
        {"", "secret12", false},
        {"ana@corvane.test", "", false},
        {"   ", "secret12", true},            // blanks are content: the repository trims
        {" ana@corvane.test ", " p ", true},  // passed on exactly as typed
    };
    // Only a truly empty field stops the sign-in. Each case gets its own window, so a notice left
    // from the previous one cannot satisfy the check.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.email) + "|" + c.password);
        SetUp();
        // repo_ belongs to the fixture and survives SetUp, so calls recorded by an earlier case
        // would otherwise be counted again.
        repo_.calls.clear();
        host(new LoginPage([] {}), 1000);
        type("LoginEmailField", c.email);
        type("LoginPasswordField", c.password);
        click("LoginButton");
        // A fixed wait, because the rejected cases produce no event to wait for; a call made by
        // mistake gets this time to show up.
        testsupport::spinFor(20ms);
        const auto logins = repo_.callsNamed("login");
        if (c.signsIn) {
            ASSERT_EQ(logins.size(), 1u);
            // Index 0 of a recorded call holds its name, so the arguments start at 1.
            EXPECT_EQ(logins[0][1], c.email);
            EXPECT_EQ(logins[0][2], c.password);
            EXPECT_NE(snackText(), "Please enter both email and password");
        } else {
            EXPECT_TRUE(logins.empty());
            EXPECT_EQ(snackText(), "Please enter both email and password");
            // The page and its fields stay as they were.
            EXPECT_EQ(find<MyTextField>("LoginEmailField")->text(), c.email);
            EXPECT_EQ(find<MyTextField>("LoginPasswordField")->text(), c.password);
        }
        TearDown();
    }
}

TEST_F(AuthPagesTest, RegisterValidation) {
    struct Case {
        const char *name, *lastName, *email, *password, *confirm, *notice;
    };
    // The first five rows each leave out a different field. In the fourth the passwords also
    // differ ("" against "secret12"), yet the notice is about missing fields, so emptiness is
    // checked before equality. The next two differ by a trailing space and by case, which shows an
    // exact comparison. A null notice marks the row that must register.
    const Case cases[] = {
        {"", "Ruiz", "ana@x.mx", "secret12", "secret12", "Please enter all fields"},
        {"Ana", "", "ana@x.mx", "secret12", "secret12", "Please enter all fields"},
        {"Ana", "Ruiz", "", "secret12", "secret12", "Please enter all fields"},
        {"Ana", "Ruiz", "ana@x.mx", "", "secret12", "Please enter all fields"},
        {"Ana", "Ruiz", "ana@x.mx", "secret12", "", "Please enter all fields"},
        {"Ana", "Ruiz", "ana@x.mx", "secret12", "secret12 ", "Passwords do not match!"},
        {"Ana", "Ruiz", "ana@x.mx", "secret12", "Secret12", "Passwords do not match!"},
        {" Ana ", "Ruiz", " ana@x.mx", "secret12", "secret12", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.lastName + "|" + c.email + "|" + c.password + "|" + c.confirm);
        SetUp();
        repo_.calls.clear();
        host(new RegisterPage([] {}), 700);
        type("RegisterNameField", c.name);
        type("RegisterLastNameField", c.lastName);
        type("RegisterEmailField", c.email);
        type("RegisterPasswordField", c.password);
        type("RegisterConfirmField", c.confirm);
        click("RegisterButton");
        testsupport::spinFor(20ms);
        const auto registers = repo_.callsNamed("register");
        if (c.notice) {
            EXPECT_TRUE(registers.empty());
            EXPECT_EQ(snackText(), c.notice);
            EXPECT_EQ(find<MyTextField>("RegisterConfirmField")->text(), c.confirm);
        } else {
            ASSERT_EQ(registers.size(), 1u);
            // Comparing the whole vector also proves that the blanks are passed on untrimmed and
            // that the confirmation is not part of the call.
            EXPECT_EQ(registers[0], (std::vector<std::string>{"register", c.name, c.lastName, c.email, c.password}));
        }
        TearDown();
    }
}

TEST_F(AuthPagesTest, RegisterCardContents) {
    host(new RegisterPage([] {}), 1000);
    EXPECT_EQ(find<QLabel>("RegisterCardTitle")->text(), "Comienza con tu registro");
    // Object name, label, hint and whether the text is hidden. Label and hint are listed
    // separately because they differ for most fields, unlike on the sign-in card.
    const std::tuple<const char*, const char*, const char*, bool> fields[] = {
        {"RegisterNameField", "Nombres", "Name", false},
        {"RegisterLastNameField", "Apellidos", "Last Name", false},
        {"RegisterEmailField", "Email", "Email", false},
        {"RegisterPasswordField", "Contraseña", "Contraseña", true},
        {"RegisterConfirmField", "Confirmar Contraseña", "Confirm Password", true},
    };
    for (const auto& [name, label, hint, obscured] : fields) {
        auto* f = find<MyTextField>(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->labelText(), QString::fromUtf8(label));
        EXPECT_EQ(f->hintText(), QString::fromUtf8(hint));
        EXPECT_EQ(f->isObscured(), obscured) << name;
    }
    EXPECT_EQ(find<MyButton>("RegisterButton")->text(), "Registrarse");
    EXPECT_EQ(find<QPushButton>("LoginLink")->text(), QString::fromUtf8("Iniciar Sesión"));
    // The Google button and the footer belong to the sign-in card only; shown() lets their absence
    // pass without a recorded failure.
    EXPECT_EQ(shown("GoogleSignInButton"), nullptr);
    EXPECT_EQ(shown("LoginFooter"), nullptr);
}

// Opening the page (and every re-arrangement after it) focuses no field: the email field's label floats
// and its hint shows only once the cashier touches it. The card's fields come after the arrangement's own
// widgets in the window's focus chain, whatever width the page first opened at.
TEST_F(AuthPagesTest, NoFieldTakesTheFocusWhenThePageOpens) {
    for (int width : {1200, 800, 400}) {
        SCOPED_TRACE(width);
        auto* page = host(new LoginPage([] {}), width);
        // The first pass checks the width the page opened at, the second one across a breakpoint:
        // 1200 then 400, 800 then 400, and 400 then 1200.
        for (int next : {width, width == 400 ? 1200 : 400}) {
            window_->resize(next, 700);
            testsupport::spinUntil([&] { return page->width() == next; }, 2s);
            // Deactivating and reactivating the window makes Qt settle the focus again, which is
            // the moment a field could receive it without being touched.
            QApplication::setActiveWindow(nullptr);
            QApplication::setActiveWindow(window_.get());
            QApplication::processEvents();
            for (const char* field : {"LoginEmailField", "LoginPasswordField"}) {
                auto* edit = find<MyTextField>(field)->lineEdit();
                EXPECT_FALSE(edit->hasFocus()) << field << " at " << next;
            }
            EXPECT_FALSE(find<MyTextField>("LoginEmailField")->labelFloats()) << next;
        }
        delete page;
    }
}

TEST_F(AuthPagesTest, FocusOrderSkipsTheLink) {
    host(new LoginPage([] {}), 1000);
    auto* email = find<MyTextField>("LoginEmailField")->lineEdit();
    email->setFocus();
    // The Tab presses below start from whatever has the focus, so the test stops here if the email
    // field did not get it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return email->hasFocus(); }, 2s));
    const std::vector<QWidget*> expected = {find<MyTextField>("LoginPasswordField")->lineEdit(), find("LoginButton"),
                                            find("GoogleSignInButtonButton")};
    for (QWidget* next : expected) {
        // The key goes to the widget that has the focus now, so each press continues from where
        // the previous one ended: password, sign-in button, Google button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
    EXPECT_EQ(find("RegisterLink")->focusPolicy(), Qt::NoFocus);
}

// Enter in a field, or Enter and Space on the focused sign-in button, sign nobody in; the Google button
// answers the keyboard.
TEST_F(AuthPagesTest, KeysDoNotSignIn) {
    host(new LoginPage([] {}), 1000);
    type("LoginEmailField", "ana@corvane.test");
    type("LoginPasswordField", "secret12");
    auto* password = find<MyTextField>("LoginPasswordField")->lineEdit();
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
    // tried.
    QTest::keyClick(password, Qt::Key_Return);
    QTest::keyClick(password, Qt::Key_Enter);
    auto* button = find("LoginButton");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    testsupport::spinFor(20ms);
    EXPECT_TRUE(repo_.callsNamed("login").empty());
    EXPECT_TRUE(snackText().isEmpty());

    // The counterpart to the checks above: a key press does reach a focused button in this setup,
    // so the empty login list is not due to lost key events. The size check also rules out a
    // double call.
    auto* google = find("GoogleSignInButtonButton");
    google->setFocus();
    QTest::keyClick(google, Qt::Key_Space);
    testsupport::spinUntil([&] { return !repo_.callsNamed("google").empty(); }, 2s);
    EXPECT_EQ(repo_.callsNamed("google").size(), 1u);
}

TEST_F(AuthPagesTest, ClickingTheMarginOfTheButtonDoesNothing) {
    host(new LoginPage([] {}), 1000);
    type("LoginEmailField", "a");
    type("LoginPasswordField", "b");
    auto* button = find("LoginButton");
    // Ten pixels from the left edge lies inside the button's side margin of 25. The later click at
    // the centre, with the same field contents, does sign in, so the empty list here is due to the
    // position alone.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, button->height() / 2));
    testsupport::spinFor(20ms);
    EXPECT_TRUE(repo_.callsNamed("login").empty());
    click("LoginButton");
    testsupport::spinUntil([&] { return !repo_.callsNamed("login").empty(); }, 2s);
    EXPECT_EQ(repo_.callsNamed("login").size(), 1u);
}

// Text is left behind on each page before switching away, and both pages are visited twice, so an
// empty field on return shows that nothing typed is carried over in either direction.
TEST_F(AuthPagesTest, SwitchingPagesStartsFromEmptyFields) {
    auto* auth = host(new AuthPage, 1000);
    EXPECT_TRUE(auth->showLoginPage());
    type("LoginEmailField", "ana@corvane.test");
    click("RegisterLink");
    EXPECT_FALSE(auth->showLoginPage());
    ASSERT_NE(shown("RegisterPage"), nullptr);
    EXPECT_EQ(shown("LoginPage"), nullptr);
    type("RegisterNameField", "Ana");
    click("LoginLink");
    EXPECT_TRUE(auth->showLoginPage());
    EXPECT_EQ(find<MyTextField>("LoginEmailField")->text(), "");
    click("RegisterLink");
    EXPECT_EQ(find<MyTextField>("RegisterNameField")->text(), "");
}

// Screens for a look by eye.
TEST_F(AuthPagesTest, Screenshots) {
    for (bool login : {true, false}) {
        // One width for each layout: narrow, medium and wide, which makes six pictures for the two
        // pages.
        for (int width : {480, 800, 1280}) {
            SetUp();
            QWidget* page = login ? static_cast<QWidget*>(new LoginPage([] {})) : new RegisterPage([] {});
            host(page, width, 760);
            // A fixed frame keeps the pictures comparable from run to run. The lookup gives null
            // on the register page and in the narrow layout, where there is no animation to set.
            if (auto* anim = qobject_cast<LottieView*>(shown("LoginAnimation"))) anim->showFrame(22);
            if (login) type("LoginEmailField", "cajero@corvane.test");
            QApplication::processEvents();
            EXPECT_TRUE(testsupport::saveScreen(
                window_.get(), QString("%1_%2x760").arg(login ? "login_page" : "register_page").arg(width)));
            TearDown();
        }
    }
}

namespace {

// The gold button paints its own label, bold 16 px between margins of 25 and a padding of 8 each side.
std::optional<std::string> myButtonCut(QWidget* w) {
    // Passed to clippedWidgets as an extra check. Nullopt means nothing to report, for a widget of
    // another class as well as for a button whose label fits.
    auto* my = qobject_cast<MyButton*>(w);
    if (!my) return std::nullopt;
    QFont f = my->font();
    // The width is measured with the bold 16 px font the label is painted in, because the widget's
    // own font could be narrower and hide a cut.
    f.setBold(true);
    f.setPixelSize(16);
    // A label 100 px wide needs 100 + 50 + 16 = 166 px, so a button of 166 passes and one of 165
    // is reported.
    if (QFontMetrics(f).horizontalAdvance(my->text()) + 2 * 25 + 16 > my->width()) return "label wider than the button";
    return std::nullopt;
}

// Why a visible text of `card` would be cut off at the size it was given; empty when none is.
std::string clippedTexts(QWidget* window, QWidget* card) {
    std::string out;
    // The card itself must fit across the window (horizontal scrolling is off).
    const QRect cardInWindow(card->mapTo(window, QPoint(0, 0)), card->size());
    // QRect::right() is the last column inside the rectangle. In a window of 360, a card at x 0
    // with width 360 has right() 359, equal to width - 1, and still fits.
    if (cardInWindow.left() < 0 || cardInWindow.right() > window->width() - 1) out += "card wider than the window\n";
    return out + testsupport::clippedWidgets(card, myButtonCut);
}

}  // namespace

// From a phone-sized window to a wide screen, no text of the sign-in or sign-up card is cut off; the grabs
// show the page at the sizes a cashier is likely to use.
TEST_F(AuthPagesTest, NoTextIsClippedAtAnyWidth) {
    struct Size {
        int width, height;
        bool grab;
    };
    // The sizes include both sides of each breakpoint, where the cards have the least room for
    // their layout. Six are marked for a grab, giving twelve pictures for the two pages.
    const std::vector<Size> sizes{{360, 740, true},  {420, 740, false},  {520, 800, false}, {599, 900, false},
                                  {600, 900, true},  {650, 900, false},  {700, 900, true},  {760, 720, false},
                                  {800, 600, true},  {850, 900, false},  {999, 900, false}, {1000, 720, false},
                                  {1280, 720, true}, {1440, 900, false}, {1920, 1080, true}};
    const QString dir = testsupport::screensDir();
    for (bool login : {true, false}) {
        for (const Size& size : sizes) {
            SetUp();
            QWidget* page = login ? static_cast<QWidget*>(new LoginPage([] {})) : new RegisterPage([] {});
            host(page, size.width, size.height);
            QApplication::processEvents();
            QWidget* card = shown(login ? "LoginCard" : "RegisterCard");
            // A failure here leaves the test before the loop's own TearDown; the framework's call
            // then does the clean-up.
            ASSERT_NE(card, nullptr);
            // Comparing with an empty string makes a failure print the list of texts that were
            // cut.
            EXPECT_EQ(clippedTexts(window_.get(), card), "")
                << (login ? "login " : "register ") << size.width << "x" << size.height;
            if (size.grab) {
                if (auto* anim = qobject_cast<LottieView*>(shown("LoginAnimation"))) anim->showFrame(22);
                const QString name = QString("%1/%2_%3x%4.png")
                                         .arg(dir, login ? "login_page" : "register_page")
                                         .arg(size.width)
                                         .arg(size.height);
                EXPECT_TRUE(window_->grab().save(name)) << name.toStdString();
            }
            TearDown();
        }
    }
}
