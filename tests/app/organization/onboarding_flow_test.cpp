// The onboarding pages driven offscreen inside the root view: a new user signs up, creates an
// organisation (written to the real local store) and reaches the next screen; the failure paths of the
// create and join pages; the account-type choice.
#include "app/my_app.h"
#include "app/organization/store_fixture.h"
#include "components/my_text_field.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/organization/domain/entities/organization.h"
#include "features/organization/presentation/pages/create_organization_page.h"
#include "features/organization/presentation/pages/join_organization_page.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "support/clipping.h"
#include "support/screens.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using cloud::Map;
using cloud::Value;

namespace {

// The authentication side over the real store: sign-up writes "users/<uid>", updateOrgId sets its
// "orgId", and the current user is read back from that document, as the profile function would once
// the user holds a cashier membership. `rejectProfile` makes the re-read fail the way the rights rules
// reject a user without one.
class StoreAuthRepo : public AuthRepo {
public:
    // Keeps a reference only, so the store must outlive this repo; the fixture's TearDown destroys
    // the app first for that reason.
    explicit StoreAuthRepo(cloud::Firestore& db) : db_(db) {}
    // Holds the text of the error to throw. It takes effect only while a user is signed in, so set
    // it after sign-up to let the sign-up itself go through.
    std::optional<std::string> rejectProfile;
    // One entry per logged call, with its arguments after a space, such as "updateOrgId org-demo";
    // the tests match these strings exactly or by prefix.
    std::vector<std::string> calls;

    QCoro::Task<std::optional<AppUser>> getCurrentUser() override {
        calls.push_back("getCurrentUser");
        if (!signedIn_) co_return std::nullopt;
        if (rejectProfile) {
            // The rejection also ends the session: a further call finds nobody signed in and
            // returns nullopt instead of throwing again.
            signedIn_.reset();
            throw std::runtime_error(*rejectProfile);
        }
        // The named reference lives in the coroutine frame, so it is still there while the read is
        // suspended.
        const auto ref = db_.doc(std::string("users/") + *signedIn_);
        const auto snap = co_await ref.get();
        AppUser u;
        u.uid = *signedIn_;
        u.email = snap.get("email").stringOr("");
        u.name = snap.get("name").stringOr("");
        u.lastName = snap.get("lastName").stringOr("");
        // A missing field reads as empty, which is also what a user without an organisation has.
        u.orgId = snap.get("orgId").stringOr("");
        co_return u;
    }
    QCoro::Task<std::optional<AppUser>> loginWithEmailPassword(std::string, std::string) override {
        // With no co_await or co_return this is a plain function, so it throws at the call itself
        // and not when the task is awaited.
        throw std::runtime_error("not used");
    }
    QCoro::Task<std::optional<AppUser>> signInWithGoogle() override { throw std::runtime_error("not used"); }
    QCoro::Task<std::optional<AppUser>> registerWithEmailPassword(std::string name, std::string lastName,
                                                                  std::string email, std::string password) override {
        calls.push_back("register " + email + " " + password);
        AppUser u;
        // The fixed uid lets the tests read "users/uid-new" directly.
        u.uid = "uid-new";
        u.email = email;
        u.name = name;
        u.lastName = lastName;
        const auto ref = db_.doc("users/uid-new");
        co_await ref.set(u.toJson());
        // Set only after the write has finished, so a failed write leaves nobody signed in.
        signedIn_ = u.uid;
        co_return u;
    }
    QCoro::Task<void> logout() override {
        calls.push_back("logout");
        signedIn_.reset();
        co_return;
    }
    QCoro::Task<void> updateOrgId(std::string uid, std::string orgId) override {
        // Logged before the write, so an attempt that fails is recorded as well.
        calls.push_back("updateOrgId " + orgId);
        const auto ref = db_.doc("users/" + uid);
        Map fields;
        fields.set("orgId", orgId);
        // Changes orgId alone and leaves the name and email written at sign-up in place;
        // getCurrentUser() then picks the new value up from the document.
        co_await ref.update(std::move(fields));
    }
    QCoro::Task<void> updateBranchId(std::string, std::string) override { co_return; }
    QCoro::Task<std::optional<cloud::Map>> fetchRawProfile() override { co_return std::nullopt; }

private:
    cloud::Firestore& db_;
    std::optional<std::string> signedIn_;
};

// Runs the whole app over the base fixture's store, with StoreAuthRepo as its authentication side.
// Tests find widgets by object name, act on them through type() and click(), then wait with a time
// limit for a page, a notice or a document. A failed ASSERT inside a helper returns from that
// helper only, so the test body carries on after it.
class OnboardingFlowTest : public OrgStoreTest {
protected:
    void SetUp() override {
        // The base comes first because the repo factory below dereferences db.
        OrgStoreTest::SetUp();
        app = std::make_unique<MyApp>(
            [this](AppScope& s) {
                auto r = std::make_unique<StoreAuthRepo>(*db);
                // The scope takes ownership on the next line; this raw pointer stays for the tests
                // to set faults and read calls, and is valid only while the app lives.
                repo = r.get();
                s.put<AuthRepo>(std::move(r));
            },
            [](AppScope& s) {
                s.provide<AuthCubit>([](AppScope& sc) {
                    // Nothing here waits for the result of checkAuth(), so a test must first wait
                    // for LoginPage, as signUp() does.
                    auto c = std::make_unique<AuthCubit>(sc.get<AuthRepo>(), 1ms);
                    (void)c->checkAuth();
                    return c;
                });
            });
        app->resize(1000, 760);
        app->show();
        // Keyboard focus goes to a widget only in the active window, and type() relies on focus.
        QApplication::setActiveWindow(app.get());
    }
    void TearDown() override {
        // The app goes before the store, since its repo still refers to db.
        app.reset();
        OrgStoreTest::TearDown();
    }

    // Pages under the current one may hold widgets of the same name, so hidden matches are
    // skipped. Visibility is judged relative to the app window, and nullptr means that no match is
    // visible.
    QWidget* shown(const char* name) const {
        for (auto* w : app->findChildren<QWidget*>(name))
            if (w->isVisibleTo(app.get())) return w;
        return nullptr;
    }
    bool waitShown(const char* name) {
        return testsupport::spinUntil([&] { return shown(name) != nullptr; }, 3s);
    }
    void type(const char* field, const QString& text) {
        // The cast gives null both for a field that is not shown and for a widget of another
        // class, so the assertion below catches either.
        auto* f = dynamic_cast<MyTextField*>(shown(field));
        ASSERT_NE(f, nullptr) << field;
        f->lineEdit()->setFocus();
        // "Tacos Ana" is sent as key presses, while "Taquería" is inserted in one go because í is
        // 237, above the limit of 127.
        bool ascii = true;
        for (QChar c : text) ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(f->lineEdit(), text);
        else
            f->lineEdit()->insert(text);  // the test key map knows ASCII only
    }
    void click(const char* name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        // Handles only the events pending now; a result that takes longer has to be awaited with
        // waitShown() or spinUntil().
        QApplication::processEvents();
    }
    QString snackText() const {
        auto* host = viewkit::SnackBarHost::of(app.get());
        if (!host || !host->current()) return {};
        auto* label = host->current()->findChild<QLabel*>("SnackBarMessage");
        return label ? label->text() : QString();
    }
    // Every notice shown from now on; each is dismissed once read so that queued ones follow at once.
    void watchSnacks() {
        auto* host = viewkit::SnackBarHost::of(app.get());
        QObject::connect(host, &viewkit::SnackBarHost::shown, app.get(), [this, host](QFrame* bar) {
            if (auto* l = bar->findChild<QLabel*>("SnackBarMessage")) snacks.push_back(l->text());
            // Put off to the next event loop pass, so the bar is not hidden from within its own
            // shown signal. With host as context the call is dropped if the host is gone by then.
            QTimer::singleShot(0, host, [host] { host->hideCurrent(); });
        });
    }
    // Leaves the new user on the account-type page, signed in as "uid-new" with an empty orgId;
    // the tests of the create and join pages start from there.
    void signUp() {
        ASSERT_TRUE(waitShown("LoginPage"));
        click("RegisterLink");
        ASSERT_TRUE(waitShown("RegisterPage"));
        type("RegisterNameField", "Ana");
        type("RegisterLastNameField", "Ruiz");
        type("RegisterEmailField", "ana@corvane.test");
        type("RegisterPasswordField", "secret123");
        type("RegisterConfirmField", "secret123");
        click("RegisterButton");
        ASSERT_TRUE(waitShown("UserTypeSelectionPage"));
    }

    // Keeps a picture of the window for a look by eye.
    void screenshot(const char* name) {
        // Lets pending layout and painting run before the picture is taken.
        testsupport::spinFor(50ms);
        testsupport::saveScreen(app.get(), name);
    }

    std::unique_ptr<MyApp> app;
    StoreAuthRepo* repo = nullptr;
    std::vector<QString> snacks;
};

}  // namespace

TEST_F(OnboardingFlowTest, SignUpCreateOrganisationAndReachTheDashboard) {
    // The organisation's id is the creation time in milliseconds, so fixing the clock makes it
    // known: this instant gives "organizations/1740858300123".
    corvane::ScopedClock clock(QDateTime::fromMSecsSinceEpoch(1740858300123));
    corvane::log::LogCapture log;
    signUp();
    EXPECT_EQ(dynamic_cast<QLabel*>(shown("UserTypeGreeting"))->text(), QString::fromUtf8("¡Bienvenido Ana!"));
    screenshot("user_type_selection_page");
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return shown("UserTypeSelectionPage"); }, "user_type_selection_page");
    click("CreateOrganizationOption");
    ASSERT_TRUE(waitShown("CreateOrganizationPage"));
    // The create page sits on top of the root page, which makes two; closing it brings the depth
    // back to 1 below.
    EXPECT_EQ(app->navigator()->depth(), 2);
    type("OrganizationNameField", "Tacos Ana");
    type("OrganizationDescriptionField", QString::fromUtf8("Taquería"));
    // Typed so that the checks below can prove the address reaches neither the organisation nor
    // the user document.
    type("OrganizationEmailField", "contacto@tacos.mx");
    screenshot("create_organization_page");
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return shown("CreateOrganizationPage"); }, "create_organization_page");
    click("CreateOrganizationButton");

    // The organisation goes to the store whole, under the creation time's id.
    ASSERT_TRUE(testsupport::spinUntil([&] { return read("organizations/1740858300123").has_value(); }, 3s));
    const Map org = *read("organizations/1740858300123");
    // Only these three fields are set; the rest must equal the entity's own defaults in the stored
    // document.
    Organization expected;
    expected.id = "1740858300123";
    expected.name = "Tacos Ana";
    expected.description = "Taquería";
    EXPECT_EQ(org, expected.toJson());
    EXPECT_EQ(org.keys(), expected.toJson().keys());
    // Searches the printed form of the whole document, so the address would be found under
    // whatever key it was stored.
    EXPECT_EQ(Value(org).toDisplayString().find("contacto@tacos.mx"), std::string::npos);  // never stored
    // The user's organisation id follows, and the session moves on: the page closes itself.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !shown("CreateOrganizationPage"); }, 3s));
    EXPECT_EQ(read("users/uid-new")->get("orgId"), Value("1740858300123"));
    // Either screen passes. The second is tried only after the first has stayed away for the full
    // three seconds.
    EXPECT_TRUE(waitShown("DashboardPagePlaceholder") || waitShown("DashboardPage"));
    EXPECT_EQ(app->navigator()->depth(), 1);
    // Log lines are compared with their exact wording, so rewording a message in the page breaks
    // this test.
    EXPECT_TRUE(log.containsLine("🟡 Estado cambió a Authenticated, haciendo Navigator.pop()"));
    EXPECT_TRUE(log.containsLine("🟡 CreateOrganizationPage - Estado detectado: Authenticated"));
    EXPECT_EQ(Value(*read("users/uid-new")).toDisplayString().find("contacto@tacos.mx"), std::string::npos);
}

TEST_F(OnboardingFlowTest, EmptyNameAndFailedWrite) {
    // Started before sign-up, so the counts below include whatever notice appears from here on.
    watchSnacks();
    signUp();
    click("CreateOrganizationOption");
    ASSERT_TRUE(waitShown("CreateOrganizationPage"));
    click("CreateOrganizationButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return !snacks.empty(); }, 2s));
    EXPECT_EQ(snacks.back(), QString::fromUtf8("El nombre de la organización es requerido"));

    type("OrganizationNameField", "   ");  // blanks are a name
    // Set only now because the next commit of whatever kind uses it up; set before signUp(), it
    // could hit the user's own document instead.
    backend->failNextCommit = "unavailable";
    click("CreateOrganizationButton");
    // The first notice is the one about the missing name, so the second is the failed write.
    ASSERT_TRUE(testsupport::spinUntil([&] { return snacks.size() >= 2; }, 3s));
    EXPECT_TRUE(snacks.back().startsWith(QString::fromUtf8("Error al crear organización: ")))
        << snacks.back().toStdString();
    EXPECT_TRUE(snacks.back().contains("unavailable"));
    // The form is back with what was typed; nothing was written for the user.
    ASSERT_TRUE(waitShown("OrganizationNameField"));
    EXPECT_EQ(dynamic_cast<MyTextField*>(shown("OrganizationNameField"))->text(), "   ");
    // Still the empty value written at sign-up.
    EXPECT_EQ(read("users/uid-new")->get("orgId"), Value(""));
    EXPECT_EQ(std::count(repo->calls.begin(), repo->calls.end(), "updateOrgId   "), 0);
}

// The organisation is written but the re-read user is rejected (no cashier membership yet): the
// session's message shows, the document remains, and the session falls back to the sign-in page.
TEST_F(OnboardingFlowTest, RejectedAfterCreating) {
    // Gives the id "1740858300999" that the checks below read back.
    corvane::ScopedClock clock(QDateTime::fromMSecsSinceEpoch(1740858300999));
    watchSnacks();
    signUp();
    click("CreateOrganizationOption");
    ASSERT_TRUE(waitShown("CreateOrganizationPage"));
    type("OrganizationNameField", "Tacos Ana");
    // Set after sign-up, so it strikes at the first profile read after the organisation is
    // created. That read signs the user out in the repo and throws.
    repo->rejectProfile = "AUT403: Usuario sin rol de cashier";
    click("CreateOrganizationButton");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // Looks through all collected notices, since others may come before or after this one.
            return std::any_of(snacks.begin(), snacks.end(), [](const QString& s) {
                return s.startsWith(QString::fromUtf8("Error al actualizar organización: ")) && s.contains("AUT403");
            });
        },
        3s));
    EXPECT_TRUE(read("organizations/1740858300999").has_value());
    // Both writes came before the failed read, and neither is rolled back.
    EXPECT_EQ(read("users/uid-new")->get("orgId"), Value("1740858300999"));
    EXPECT_TRUE(waitShown("LoginPage"));
}

TEST_F(OnboardingFlowTest, JoinChecksTheIdAndTrimsIt) {
    corvane::log::LogCapture log;
    watchSnacks();
    signUp();
    click("JoinOrganizationOption");
    ASSERT_TRUE(waitShown("JoinOrganizationPage"));
    EXPECT_EQ(dynamic_cast<QLabel*>(shown("JoinGreeting"))->text(), QString::fromUtf8("¡Hola Ana!"));
    // This field is a plain QLineEdit, so type(), which expects a MyTextField, cannot be used on
    // it.
    auto* field = dynamic_cast<QLineEdit*>(shown("JoinOrganizationIdField"));
    ASSERT_NE(field, nullptr);
    screenshot("join_organization_page");
    testsupport::expectWholeAtEverySize(
        app.get(), [&] { return shown("JoinOrganizationPage"); }, "join_organization_page");

    struct Case {
        const char* typed;
        const char* notice;  // nullptr: accepted
    };
    // Blank input and a malformed id get different notices. A slash would split the id into
    // several path segments, and ".." is refused even without one.
    const Case refused[] = {
        {"", "Por favor, ingresa el ID de la organización"},
        {"   ", "Por favor, ingresa el ID de la organización"},
        {"org/../users", "El ID de la organización no es válido"},
        {"..", "El ID de la organización no es válido"},
        {"a b", "El ID de la organización no es válido"},
    };
    // A refused id leaves the page open, which is why the same field pointer serves every round.
    for (const auto& c : refused) {
        field->setText(QString::fromUtf8(c.typed));
        // The count tells a new notice from an old one: the first two rows expect the same text,
        // so comparing text alone would pass on the earlier notice.
        const std::size_t before = snacks.size();
        click("JoinOrganizationButton");
        ASSERT_TRUE(testsupport::spinUntil([&] { return snacks.size() > before; }, 2s)) << c.typed;
        EXPECT_EQ(snacks.back(), QString::fromUtf8(c.notice)) << c.typed;
    }
    EXPECT_TRUE(log.containsLine("⚠️ El campo orgId está vacío"));
    // No refused input got as far as the repo.
    EXPECT_EQ(
        std::count_if(repo->calls.begin(), repo->calls.end(), [](auto& s) { return s.starts_with("updateOrgId"); }), 0);

    // Spaces and the tab at the ends are trimmed and the id is accepted, whereas the inner space
    // of "a b" was refused.
    field->setText("  org-demo \t");
    click("JoinOrganizationButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return !shown("JoinOrganizationPage"); }, 3s));
    EXPECT_EQ(read("users/uid-new")->get("orgId"), Value("org-demo"));
    EXPECT_TRUE(log.containsLine("🔵 OrgId ingresado: org-demo"));
    EXPECT_TRUE(log.containsLine("✅ updateOrgId completado exitosamente"));
    EXPECT_TRUE(log.containsLine("🔵 Estado cambió a Authenticated, haciendo Navigator.pop()"));
}

TEST_F(OnboardingFlowTest, CancelOnTheJoinPageSignsOut) {
    signUp();
    click("JoinOrganizationOption");
    ASSERT_TRUE(waitShown("JoinOrganizationPage"));
    click("JoinCancelButton");
    ASSERT_TRUE(waitShown("LoginPage"));
    // Waited for separately, since the sign-in page can be visible before the join page has left
    // the navigator.
    EXPECT_TRUE(testsupport::spinUntil([&] { return app->navigator()->depth() == 1; }, 3s));
    // Shows that the session was ended through the repo and not merely by changing pages.
    EXPECT_NE(std::find(repo->calls.begin(), repo->calls.end(), "logout"), repo->calls.end());
}

TEST_F(OnboardingFlowTest, AccountTypeChoiceSignsOut) {
    signUp();
    // Signs out straight from the account-type page, before an organisation is chosen.
    click("UserTypeLogoutButton");
    ASSERT_TRUE(waitShown("LoginPage"));
}

// Checks the rule by itself, without the app or the store: the id must work as a single path
// segment.
TEST(OrganizationIdRule, OneSegment) {
    // Three dots pass although one and two do not, so dots are refused only as exactly "." or
    // "..".
    for (const char* ok : {"3", "org-demo", "1740858300123", "a.b_c-D", "..."})
        EXPECT_TRUE(JoinOrganizationPage::isValidOrganizationId(ok)) << ok;
    // The letter ñ stands for characters outside ASCII, and # for punctuation other than the dot,
    // hyphen and underscore accepted above.
    for (const char* bad : {"", ".", "..", "a/b", "a b", "ñ", "org#1"})
        EXPECT_FALSE(JoinOrganizationPage::isValidOrganizationId(QString::fromUtf8(bad))) << bad;
    // The two lengths pin the limit from both sides: 128 characters are allowed and 129 are not.
    EXPECT_FALSE(JoinOrganizationPage::isValidOrganizationId(QString(129, 'a')));
    EXPECT_TRUE(JoinOrganizationPage::isValidOrganizationId(QString(128, 'a')));
}
