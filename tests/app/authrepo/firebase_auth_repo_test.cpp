// The authentication repository over the local cloud: the e-mail sign-in's failure texts, the rights
// rules signing rejected users out, the time-out, sign-up, the user document updates, and the Google
// sign-in with sign-out at a shared counter.
#include "app/authrepo/scripted_browser.h"
#include "app/profile/local_cloud_fixture.h"
#include "cloud/auth_backend.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "localcloud/auth/local_auth_backend.h"
#include "platform/log.h"
#include "support/scripted_http_server.h"

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;
using testsupport::await;

namespace {

// The local provider, with two twists a test needs: a scripted failure of the password sign-in, a delay
// before it answers, and a Google credential accepted as the demo cashier.
class TwistedBackend : public cloud::AuthBackend {
public:
    TwistedBackend(std::shared_ptr<cloud::AuthBackend> inner, std::string cashierPassword)
        : inner_(std::move(inner)), cashierPassword_(std::move(cashierPassword)) {}

    // Left empty, it fails nothing. A function that returns without throwing lets the sign-in go
    // on to the inner provider.
    std::function<void()> failSignIn;  // throws the scripted failure
    std::chrono::milliseconds signInDelay{0};
    // Set only once the inner provider has accepted the password, so a refusal or a scripted
    // failure leaves it false. The time-out test waits on it to know that the late answer has
    // arrived.
    bool signInCompleted = false;
    int signOuts = 0;
    std::string acceptedGoogleIdToken;

    QCoro::Task<cloud::TokenReply> signUp(std::string email, std::string password) override {
        return inner_->signUp(std::move(email), std::move(password));
    }
    QCoro::Task<cloud::TokenReply> signInWithPassword(std::string email, std::string password) override {
        // The wait comes before both the scripted failure and the inner call, so with a delay the
        // provider is not even asked until it has passed. Zero skips the suspension altogether.
        if (signInDelay.count() > 0) co_await QCoro::sleepFor(signInDelay);
        // Thrown inside the coroutine, so the exception reaches the caller when it awaits the
        // task, as a failure of a real provider would.
        if (failSignIn) failSignIn();
        auto reply = co_await inner_->signInWithPassword(std::move(email), std::move(password));
        signInCompleted = true;
        co_return reply;
    }
    QCoro::Task<cloud::TokenReply> signInWithCredential(cloud::OAuthCredential credential) override {
        // Provider and id token must both match. Any other credential goes to the local provider
        // unchanged, so its own refusal can be tested as well.
        if (credential.providerId != "google.com" || credential.idToken != acceptedGoogleIdToken)
            return inner_->signInWithCredential(std::move(credential));
        // A password sign-in behind the scenes gives tokens of an existing local user, so the
        // profile and membership checks that follow have real documents to read. It calls the
        // inner provider directly and therefore skips signInDelay, failSignIn and signInCompleted.
        return inner_->signInWithPassword("cajero@corvane.test", cashierPassword_);
    }
    QCoro::Task<cloud::TokenReply> refreshIdToken(std::string refreshToken) override {
        return inner_->refreshIdToken(std::move(refreshToken));
    }
    QCoro::Task<void> signOut(std::string refreshToken) override {
        // Counted before forwarding, so the call shows even if the inner sign-out fails.
        ++signOuts;
        return inner_->signOut(std::move(refreshToken));
    }

private:
    std::shared_ptr<cloud::AuthBackend> inner_;
    std::string cashierPassword_;
};

// Offers two separate sessions. twistedRepo() works on twistedAuth_ and obeys the settings of
// backend_, while the inherited makeRepo() is checked through auth(). A test has to look at the
// session that belongs to the repository it uses, or it would find nobody signed in for the wrong
// reason.
class AuthRepoTest : public LocalCloudTest {
protected:
    void SetUp() override {
        // Has to run first, because the lines below use the cloud, directory and password that
        // come from the base fixture.
        LocalCloudTest::SetUp();
        // The aliasing constructor with an empty owner makes a shared_ptr that points at the
        // provider without owning it, so releasing it deletes nothing. The provider stays the
        // property of cloud_ and must not be reached through this pointer once cloud_ is gone.
        std::shared_ptr<localcloud::AuthProvider> provider(std::shared_ptr<void>{}, &cloud_->authProvider());
        backend_ =
            std::make_shared<TwistedBackend>(std::make_shared<localcloud::LocalAuthBackend>(provider), password_);
        twistedAuth_ = std::make_unique<cloud::Auth>(backend_, dir_.filePath("twisted-session.json"));
    }
    // Each call builds a new repository over the same twistedAuth_, so a session left by one is
    // met by the next.
    std::unique_ptr<FirebaseAuthRepo> twistedRepo(FirebaseAuthRepoOptions options = {},
                                                  std::shared_ptr<GoogleOAuthClient> google = nullptr) {
        return std::make_unique<FirebaseAuthRepo>(*twistedAuth_, db(), std::move(google), options);
    }
    // Runs the task to its end, drops its result and returns the text of what it threw. Success
    // gives "no failure", which differs from the texts the tests expect, so a call that wrongly
    // succeeds fails the comparison. The exception's type is lost here; a test that needs it has
    // to catch for itself.
    template <typename F>
    std::string failureOf(F&& task) {
        try {
            await(std::forward<F>(task));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    // Shared with twistedAuth_, so a test can change the failure, delay or accepted token after
    // the repository has been built.
    std::shared_ptr<TwistedBackend> backend_;
    std::unique_ptr<cloud::Auth> twistedAuth_;
};

// Most codes are turned into a fixed text. The throttling code, a cloud::Exception and any other
// standard exception show their own message instead, and a cloud::Exception with an empty message
// falls back to a general text.
TEST_F(AuthRepoTest, EmailSignInFailureTexts) {
    struct Case {
        std::function<void()> fail;
        std::string text;
    };
    // Returns a thrower that holds copies of both strings, so it can run later from inside the
    // backend. Where the message is "x", the expected text proves that the code alone chose the
    // wording.
    auto auth = [](std::string code, std::string message) {
        return [code, message] { throw cloud::AuthException(code, message); };
    };
    const std::vector<Case> cases = {
        {auth("user-not-found", "x"), "No existe una cuenta con este email"},
        {auth("wrong-password", "x"), "Contraseña incorrecta"},
        {auth("invalid-email", "x"), "Email inválido"},
        {auth("user-disabled", "x"), "Esta cuenta ha sido deshabilitada"},
        {auth("invalid-credential", "x"), "Credenciales inválidas. Verifica tu email y contraseña"},
        {auth("unknown", "x"), "Error interno. Verifica tu conexión a internet y que el email esté registrado."},
        {auth("too-many-requests", "Demasiados intentos; espera 15 minutos."),
         "Demasiados intentos; espera 15 minutos."},
        // Not reaching the cloud is a connection problem, not a wrong password.
        {auth("network-request-failed", ""),
         "No se pudo conectar con la nube. Verifica la red y el certificado del servidor."},
        {[] { throw cloud::Exception("unavailable", "Servicio caído"); }, "Servicio caído"},
        {[] { throw cloud::Exception("unavailable", ""); }, "Error de autenticación"},
        {[] { throw std::runtime_error("algo raro"); }, "algo raro"},
    };
    auto repo = twistedRepo();
    for (const auto& c : cases) {
        // A new capture for each case, so a line logged for an earlier one cannot satisfy this
        // check.
        corvane::log::LogCapture logs;
        backend_->failSignIn = c.fail;
        EXPECT_EQ(failureOf(repo->loginWithEmailPassword(kCashier, password_)), c.text);
        EXPECT_TRUE(logs.containsLine("Login rechazado: "));
        EXPECT_FALSE(twistedAuth_->currentUser());
    }
    // The loop checks only the line shared by all failures. This extra run checks that the code
    // and message of a cloud::Exception are logged too, each on its own line.
    corvane::log::LogCapture logs;
    backend_->failSignIn = [] { throw cloud::Exception("unavailable", "Servicio caído"); };
    failureOf(repo->loginWithEmailPassword(kCashier, password_));
    EXPECT_TRUE(logs.containsLine("🔴 Firebase code: unavailable"));
    EXPECT_TRUE(logs.containsLine("🔴 Firebase message: Servicio caído"));
}

TEST_F(AuthRepoTest, RealProviderFailuresAndTrimmedEmail) {
    auto repo = makeRepo();
    // The local provider answers a wrong password and an unknown address with the same text, so
    // the two cannot be told apart here. Only a malformed address gets a text of its own.
    EXPECT_EQ(failureOf(repo->loginWithEmailPassword(kCashier, "wrong-password")),
              "Credenciales inválidas. Verifica tu email y contraseña");
    EXPECT_EQ(failureOf(repo->loginWithEmailPassword("nadie@corvane.test", "whatever1")),
              "Credenciales inválidas. Verifica tu email y contraseña");
    EXPECT_EQ(failureOf(repo->loginWithEmailPassword("no-es-email", "whatever1")), "Email inválido");
    EXPECT_FALSE(auth().currentUser());

    corvane::log::LogCapture logs;
    const auto user = await(repo->loginWithEmailPassword("  cajero@corvane.test ", password_));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->branchId, "suc-centro");
    // Three spaces follow the colon: one belongs to the log text and two were typed. The address
    // is logged as entered, although the sign-in succeeds with it trimmed.
    EXPECT_TRUE(logs.containsLine("🔵 Intentando login con email:   cajero@corvane.test "));
    EXPECT_TRUE(logs.containsLine("🟢 Login exitoso para uid: " + user->uid));
    // The password must not appear in any console line, whichever step of the sign-in wrote it.
    for (const auto& line : logs.consoleLines()) EXPECT_EQ(line.find(password_), std::string::npos) << line;
}

TEST_F(AuthRepoTest, RightsRejectionsSignTheUserOut) {
    const std::string uid = cashierUid();
    auto repo = makeRepo();

    // The only membership loses its cashier role: rejected at sign-in with the code in the text.
    setField("user-memberships/EMP-0001_suc-centro", "roles", cloud::List{"waiter"});
    EXPECT_EQ(failureOf(repo->loginWithEmailPassword(kCashier, password_)), "AUT403: Usuario sin rol de cashier");
    EXPECT_FALSE(auth().currentUser());

    // A session kept from an earlier run whose user has since been made inactive.
    setField("user-memberships/EMP-0001_suc-centro", "roles", cloud::List{"cashier"});
    // Signs in through the session directly, past the repository and its rights checks, so that a
    // session already exists when getCurrentUser judges it.
    await(auth().signInWithEmailAndPassword(kCashier, QString::fromStdString(password_)));
    setField("users/" + uid, "active", false);
    // Caught by hand rather than with failureOf, because the exception's type and code are what
    // counts. FAIL() returns from the test, so a call that is wrongly accepted stops here.
    try {
        await(repo->getCurrentUser());
        FAIL() << "accepted";
    } catch (const UserProfileAuthorizationException& e) {
        EXPECT_EQ(e.code(), "AUT401");
    }
    EXPECT_FALSE(auth().currentUser());
    // The user is still inactive, but with the session gone there is nobody to judge: the answer
    // is an empty optional and not a second AUT401.
    EXPECT_FALSE(await(repo->getCurrentUser()));  // nobody signed in now
}

// What the cashier reads after a failed sign-in, through the session and the repository over the local
// provider: the truth about the account (disabled, throttled, inactive, without a cashier membership),
// and "Usuario o Password incorrecto" only for a password that is wrong.
TEST_F(AuthRepoTest, AFailedSignInSaysWhatIsTrue) {
    const std::string uid = cashierUid();
    auto repo = makeRepo();
    const struct {
        const char* name;
        // arrange spoils the account just before the sign-in and restore puts it back, so the next
        // case starts from a healthy one. The lambdas capture locals of this test by reference and
        // must not outlive it.
        std::function<void()> arrange, restore;
        std::string password;  // empty: the right one
        // The session moves the code behind the text: what the repository throws as "AUT403:
        // Usuario sin rol de cashier" is shown as "Usuario sin rol de cashier (AUT403)".
        std::string shown;
    } cases[] = {
        {"a wrong password", [] {}, [] {}, "otra-clave-1", "Usuario o Password incorrecto. (AUT400)"},
        {"a disabled account", [&] { cloud_->authProvider().setDisabled(kCashier, true); },
         [&] { cloud_->authProvider().setDisabled(kCashier, false); }, "", "Esta cuenta ha sido deshabilitada"},
        {"an inactive user", [&] { setField("users/" + uid, "active", false); },
         [&] { setField("users/" + uid, "active", true); }, "", "Usuario inactivo en el sistema (AUT401)"},
        // As an account left by create-user and grant-membership once was: no organisation to choose a
        // membership in.
        {"no organisation to work in",
         [&] {
             setField("users/" + uid, "orgId", "");
             setField("users/" + uid, "lastOrgUsed", cloud::Value());
         },
         [&] {
             setField("users/" + uid, "orgId", "org-demo");
             setField("users/" + uid, "lastOrgUsed", "org-demo");
         },
         "", "Usuario sin rol de cashier (AUT403)"},
        {"no cashier role", [&] { setField("user-memberships/EMP-0001_suc-centro", "roles", cloud::List{"waiter"}); },
         [&] { setField("user-memberships/EMP-0001_suc-centro", "roles", cloud::List{"cashier"}); }, "",
         "Usuario sin rol de cashier (AUT403)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // A new session for each case, listened to before login starts, so the list holds the
        // errors of this sign-in alone.
        AuthCubit session(*repo);
        std::vector<std::string> errors;
        auto sub = session.listen([&errors](const AuthState& s) {
            if (const auto* e = std::get_if<AuthError>(&s)) errors.push_back(e->message);
        });
        await(session.login(kCashier, c.password.empty() ? password_ : c.password));
        // Comparing the whole list also checks that the error is announced exactly once.
        EXPECT_EQ(errors, std::vector<std::string>{c.shown});
        EXPECT_FALSE(auth().currentUser());
        c.restore();
    }
    // Five wrong passwords in a row stop the account for a while: the sixth sign-in says so.
    AuthCubit session(*repo);
    std::string last;
    auto sub = session.listen([&last](const AuthState& s) {
        if (const auto* e = std::get_if<AuthError>(&s)) last = e->message;
    });
    // Rounds 0 to 4 are the five wrong passwords and round 5 meets the stop. last is overwritten
    // by each error, so the check after the loop sees the newest one.
    for (int i = 0; i < 6; ++i) await(session.login(kCashier, "otra-clave-1"));
    EXPECT_EQ(last, "Demasiados intentos; espera 15 minutos.");
}

// The user is moved to a branch that has a membership but for which this test writes no branch
// document. The sign-in must still succeed, with the warehouse and register details left empty.
TEST_F(AuthRepoTest, BranchWithoutDocumentKeepsNoDefaults) {
    const std::string uid = cashierUid();
    setField("users/" + uid, "branchId", "suc-nueva");
    cloud::Map membership;
    membership.set("employeeId", "EMP-0001");
    membership.set("orgId", "org-demo");
    membership.set("branchId", "suc-nueva");
    membership.set("roles", cloud::List{"cashier"});
    // The document's id joins employee and branch: EMP-0001 and suc-nueva give EMP-0001_suc-nueva.
    // Without the cashier role in it the sign-in would end in AUT403 before the branch mattered.
    await(db().doc("user-memberships/EMP-0001_suc-nueva").set(std::move(membership)));
    const auto user = await(makeRepo()->loginWithEmailPassword(kCashier, password_));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->branchId, "suc-nueva");
    EXPECT_FALSE(user->defaultWarehouseId);
    EXPECT_TRUE(user->warehouseNames.empty());
    EXPECT_TRUE(user->registerNames.empty());
}

TEST_F(AuthRepoTest, SignInAnsweredAfterItsTimeOutLeavesNobodySignedIn) {
    // Six times the 50 ms time-out set below, so the repository gives up long before the backend
    // asks the provider.
    backend_->signInDelay = 300ms;
    FirebaseAuthRepoOptions options;
    options.loginTimeout = 50ms;
    auto repo = twistedRepo(options);
    EXPECT_EQ(failureOf(repo->loginWithEmailPassword(kCashier, password_)),
              "Firebase Auth no respondió. Verifica tu conexión y la configuración de emuladores.");
    // Proves little yet, since the provider has not answered. The checks that count come after the
    // late answer.
    EXPECT_FALSE(twistedAuth_->currentUser());
    // Keeps the event loop turning so that the sleeping sign-in can resume and finish. An empty
    // currentUser() alone could also mean that the answer has not been taken up yet, which is why
    // the next check asks for a counted sign-out as well.
    ASSERT_TRUE(testsupport::spinUntil([&] { return backend_->signInCompleted; }));
    // The late answer signed the user in for a moment; it is undone at once.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !twistedAuth_->currentUser() && backend_->signOuts >= 1; }));
    // Gives the loop another 50 ms, so a user who came back after the sign-out would be noticed.
    testsupport::spinFor(50ms);
    EXPECT_FALSE(twistedAuth_->currentUser());
}

TEST_F(AuthRepoTest, SignUpWritesTheUserDocument) {
    auto repo = makeRepo();
    const auto user = await(repo->registerWithEmailPassword("Luis", "Pérez", "nuevo@corvane.test", "password123"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->orgId, "");
    const cloud::DocumentSnapshot doc = await(db().doc("users/" + user->uid).get());
    ASSERT_TRUE(doc.exists());
    // Compares a list, so the order of the fields is checked along with their names, including the
    // spelling employeerId. A field that is added, renamed or moved has to be changed here too.
    EXPECT_EQ(doc.data().keys(), (std::vector<std::string>{"uid", "email", "name", "lastName", "orgId", "branchId",
                                                           "cajaId", "employeerId", "active", "lastOrgUsed", "roles",
                                                           "registers", "assignedWarehouses", "defaultWarehouseId",
                                                           "defaultRegisterId", "warehouseNames", "registerNames"}));
    EXPECT_EQ(doc.get("email"), cloud::Value("nuevo@corvane.test"));
    EXPECT_EQ(doc.get("name"), cloud::Value("Luis"));
    EXPECT_EQ(doc.get("employeerId"), cloud::Value(""));
    EXPECT_EQ(doc.get("active"), cloud::Value(true));
    // Together with the key list above, this shows that branchId is stored as an explicit null and
    // not left out.
    EXPECT_TRUE(doc.get("branchId").isNull());
    // Signing up also signs the new user in.
    EXPECT_TRUE(auth().currentUser());

    // A failed sign-up shows its printed form: "Exception: Register failed: " and the cause.
    struct Case {
        const char* email;
        const char* password;
        const char* cause;
    };
    const Case cases[] = {
        {"otro@corvane.test", "short", "weak-password"},
        {"nuevo@corvane.test", "password123", "email-already-in-use"},
        {"no-es-correo", "password123", "invalid-email"},
    };
    for (const auto& c : cases) {
        const std::string failure = failureOf(repo->registerWithEmailPassword("A", "B", c.email, c.password));
        // rfind with position 0 looks for a match at the very start only: it gives 0 when the text
        // begins with the prefix and npos otherwise, even if the prefix occurs further on.
        EXPECT_EQ(failure.rfind("Exception: Register failed: ", 0), 0u) << failure;
        EXPECT_NE(failure.find(c.cause), std::string::npos) << failure;
    }
}

TEST_F(AuthRepoTest, UserDocumentUpdates) {
    const std::string uid = cashierUid();
    auto repo = makeRepo();
    corvane::log::LogCapture logs;
    await(repo->updateOrgId(uid, "org-2"));
    await(repo->updateBranchId(uid, "suc-2"));
    // Read once after both updates, so it also shows that writing the branch left the new
    // organisation in place.
    const auto doc = await(db().doc("users/" + uid).get());
    EXPECT_EQ(doc.get("orgId"), cloud::Value("org-2"));
    EXPECT_EQ(doc.get("branchId"), cloud::Value("suc-2"));
    EXPECT_TRUE(logs.containsLine("✅ Firestore actualizado exitosamente con orgId: org-2"));
    EXPECT_TRUE(logs.containsLine("[TEMP_BRANCH_SWITCH] FirebaseAuthRepo.updateBranchId write completed"));

    // Updating a user without a document must fail instead of creating one, and the failure has to
    // reach the caller besides being logged.
    EXPECT_NE(failureOf(repo->updateOrgId("sin-documento", "org-2")), "no failure");
    EXPECT_TRUE(logs.containsLine("❌ Error actualizando Firestore: "));
    EXPECT_NE(failureOf(repo->updateBranchId("sin-documento", "suc-2")), "no failure");
}

// ---- Google ----

class GoogleRepoTest : public AuthRepoTest {
protected:
    // Plays Google's token endpoint. Its reply carries the id token that the backend takes for the
    // demo cashier, so a Google sign-in can run from the window through the token exchange to the
    // user's profile.
    ScriptedHttpServer oauth;
    std::shared_ptr<corvane::MemoryTokenStore> store = std::make_shared<corvane::MemoryTokenStore>();
    std::shared_ptr<ScriptedBrowser> browser = std::make_shared<ScriptedBrowser>();

    void SetUp() override {
        AuthRepoTest::SetUp();
        oauth.handler = [](const auto&) {
            return ScriptedHttpServer::json(
                200, R"({"access_token":"ya29.a","id_token":"google-id-1","token_type":"Bearer","expires_in":3600,)"
                     R"("refresh_token":"1//r"})");
        };
        // Must equal the id_token in the reply above. Otherwise the credential would go on to the
        // local provider, which refuses Google credentials.
        backend_->acceptedGoogleIdToken = "google-id-1";
    }
    // Each call gives a new client, but all of them share one store and one browser, so tokens
    // saved through one are found by the next.
    std::shared_ptr<GoogleOAuthClient> google() {
        return std::make_shared<GoogleOAuthClient>(
            GoogleOAuthConfig{"42-x.apps.googleusercontent.com", "secret", oauth.base() + "/o/oauth2/v2/auth",
                              oauth.base() + "/token"},
            store, browser);
    }
};

TEST_F(GoogleRepoTest, GoogleSignInThenSignOutAtASharedCounter) {
    auto repo = twistedRepo({}, google());
    const auto user = await(repo->signInWithGoogle());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->branchId, "suc-centro");
    EXPECT_EQ(browser->opened.size(), 1u);

    // Signed out by something else than logout (e.g. a restart's rejected session): the stored token is
    // still valid, so no window opens.
    await(twistedAuth_->signOut());
    ASSERT_TRUE(await(repo->signInWithGoogle()));
    EXPECT_EQ(browser->opened.size(), 1u);

    // logout forgets the Google tokens and the window's session: the next cashier meets the window.
    await(repo->logout());
    EXPECT_FALSE(twistedAuth_->currentUser());
    EXPECT_EQ(browser->cleared, 1);
    // The store is keyed by the token endpoint's address, so the lookup has to build the same
    // string as the client's configuration.
    EXPECT_FALSE(store->read((oauth.base() + "/token").toStdString()));
    ASSERT_TRUE(await(repo->signInWithGoogle()));
    EXPECT_EQ(browser->opened.size(), 2u);
}

TEST_F(GoogleRepoTest, FailuresCarryTheCauseAndLeaveNobodySignedIn) {
    // An empty optional plays a window that was closed without an answer.
    browser->user = [](const QUrlQuery&) { return std::optional<QString>(); };
    EXPECT_EQ(failureOf(twistedRepo({}, google())->signInWithGoogle()),
              "Error with Google sign-in: Google Sign-In cancelled or failed");
    EXPECT_FALSE(twistedAuth_->currentUser());

    // The local provider itself refuses Google credentials.
    browser->user = ScriptedBrowser().user;
    // makeRepo goes to the plain local provider, without the twisted backend that would accept
    // this id token. The refusal therefore comes from the last step, after Google's part has
    // succeeded.
    const std::string refused = failureOf(makeRepo({}, google())->signInWithGoogle());
    EXPECT_EQ(refused.rfind("Error with Google sign-in: ", 0), 0u);
    EXPECT_NE(refused.find("operation-not-allowed"), std::string::npos) << refused;
    EXPECT_FALSE(auth().currentUser());

    // No OAuth client in the installation's settings (the local cloud's default).
    const size_t opened = browser->opened.size();
    auto unconfigured = std::make_shared<GoogleOAuthClient>(GoogleOAuthConfig{}, store, browser);
    EXPECT_EQ(failureOf(twistedRepo({}, unconfigured)->signInWithGoogle()),
              "Error with Google sign-in: Google sign-in is not configured for this installation");
    // Compared with the count taken just before, because earlier steps of this test have already
    // opened windows.
    EXPECT_EQ(browser->opened.size(), opened);

    // A Google account whose membership is not a cashier's: rejected with the code, signed out.
    setField("user-memberships/EMP-0001_suc-centro", "roles", cloud::List{"admin"});
    browser->user = ScriptedBrowser().user;
    // The backend accepts the credential, so only the role stands in the way. The text nests both
    // layers: the Google prefix, then the code and reason of the rights check.
    EXPECT_EQ(failureOf(twistedRepo({}, google())->signInWithGoogle()),
              "Error with Google sign-in: AUT403: Usuario sin rol de cashier");
    EXPECT_FALSE(twistedAuth_->currentUser());
}

}  // namespace
