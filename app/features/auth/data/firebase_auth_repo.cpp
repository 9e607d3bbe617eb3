/*
 * Signs users in by kept session, e-mail or Google, and turns the cloud's user into an application
 * user. Each of these routes passes the cloud user to _buildAuthorizedPosUser(); if anything fails
 * on the way, the exception is stored, _signOutRejectedLogin() closes the session, and only then
 * does the failure go up, either as it was or translated into a text for the cashier. Registration
 * and the two update methods work on the "users" collection directly, without that sign-out step.
 */
#include "features/auth/data/firebase_auth_repo.h"

#include "common/app_exception.h"
#include "common/text.h"
#include "features/auth/data/deadline.h"
#include "platform/log.h"
#include "platform/token_store.h"

#include <QPointer>

using corvane::log::console;

namespace {

using corvane::text::trim;

// A null pointer gives an empty text, which the e-mail time-out path relies on, as it has no
// exception to describe.
std::string describe(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown error";
    }
}

const char* kLoginTimeoutText = "Firebase Auth no respondió. Verifica tu conexión y la configuración de emuladores.";

// The text a failed e-mail sign-in raises; rights failures and other errors keep their own text.
std::optional<std::string> emailLoginFailureText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const cloud::AuthException& ex) {
        const std::string& code = ex.code();
        if (code == "user-not-found") return "No existe una cuenta con este email";
        if (code == "wrong-password") return "Contraseña incorrecta";
        if (code == "invalid-email") return "Email inválido";
        if (code == "user-disabled") return "Esta cuenta ha sido deshabilitada";
        if (code == "invalid-credential") return "Credenciales inválidas. Verifica tu email y contraseña";
        if (code == "unknown") return "Error interno. Verifica tu conexión a internet y que el email esté registrado.";
        if (!ex.message().empty()) return ex.message();
        return "Error de autenticación: " + code;
    } catch (const cloud::Exception& ex) {
        console("🔴 Firebase code: " + ex.code());
        console("🔴 Firebase message: " + ex.message());
        return ex.message().empty() ? std::string("Error de autenticación") : ex.message();
    } catch (...) {
        return std::nullopt;  // keeps the failure as it is
    }
}

// The text of a sign-in refused for the account itself (disabled, or stopped after too many failures): it
// is told as it is. None for any other failure.
std::optional<std::string> accountRefusalText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const cloud::AuthException& ex) {
        if (ex.code() == "user-disabled") return "Esta cuenta ha sido deshabilitada";
        if (ex.code() == "too-many-requests")
            return ex.message().empty() ? std::string("Demasiados intentos; espera 15 minutos.") : ex.message();
    } catch (...) {}
    return std::nullopt;
}

// The text of a sign-in that never reached the cloud; none for any other failure.
std::optional<std::string> connectionFailureText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const cloud::AuthException& ex) {
        if (ex.code() == "network-request-failed")
            return "No se pudo conectar con la nube. Verifica la red y el certificado del servidor." +
                   (ex.message().empty() ? std::string() : " (" + ex.message() + ")");
    } catch (...) {}
    return std::nullopt;
}

// A sign-in that the auth client completes after we gave up on it must not leave anybody signed in.
void undoLateSignIn(cloud::Auth* auth, const cloud::User& late) {
    auto current = auth->currentUser();
    // Somebody else may have signed in since the time-out. Only a session with the late user's own
    // uid is closed, so a different cashier stays signed in.
    if (!current || current->uid != late.uid) return;
    console("⚠️ Login tardío descartado para uid: " + late.uid);
    // The client is passed as a parameter because a coroutine keeps its parameters in its frame,
    // whereas a capture would die with this temporary lambda at the end of the statement. Nobody
    // awaits the task, so a failed sign-out is logged here.
    [](cloud::Auth* a) -> QCoro::Task<void> {
        try {
            co_await a->signOut();
        } catch (const std::exception& e) {
            console(std::string("No se pudo cerrar la sesión rechazada: ") + e.what());
        }
    }(auth);
}

std::shared_ptr<GoogleOAuthClient> defaultGoogleClient() {
    return std::make_shared<GoogleOAuthClient>(GoogleOAuthConfig::fromInstallationSettings(),
                                               corvane::TokenStore::instance());
}

}  // namespace

FirebaseAuthRepo::FirebaseAuthRepo()
    : FirebaseAuthRepo(cloud::Auth::instance(), cloud::Firestore::instance(), defaultGoogleClient()) {}

// The clients are held by reference and must outlive the repository. A null google is accepted:
// Google sign-in then fails with an error and logout() skips that step.
FirebaseAuthRepo::FirebaseAuthRepo(cloud::Auth& auth, cloud::Firestore& db, std::shared_ptr<GoogleOAuthClient> google,
                                   FirebaseAuthRepoOptions options)
    : auth_(auth), db_(db), google_(std::move(google)), options_(options) {}

QCoro::Task<void> FirebaseAuthRepo::_signOutRejectedLogin(std::string error) {
    console("Login rechazado: " + error);
    // A failed sign-out is logged and swallowed, so that callers can go on to raise the failure
    // that led here.
    try {
        co_await auth_.signOut();
    } catch (const std::exception& e) {
        console(std::string("No se pudo cerrar la sesión rechazada: ") + e.what());
    } catch (...) {
        console("No se pudo cerrar la sesión rechazada: Unknown error");
    }
}

QCoro::Task<std::optional<AppUser>> FirebaseAuthRepo::getCurrentUser() {
    const std::optional<cloud::User> current = auth_.currentUser();
    if (!current) co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_return co_await _buildAuthorizedPosUser(*current);
    } catch (...) {
        // The failure is stored and handled after the block because C++ does not allow co_await
        // inside a catch handler. Rethrowing it below keeps its type.
        failure = std::current_exception();
    }
    const std::string reason = describe(failure);
    co_await _signOutRejectedLogin(reason);
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<AppUser>> FirebaseAuthRepo::loginWithEmailPassword(std::string email, std::string password) {
    console("🔵 Intentando login con email: " + email);
    std::exception_ptr failure;
    bool timedOut = false;
    try {
        // The late callback may run after this call has ended, so it captures the client's pointer
        // and neither the repository nor a local by reference.
        cloud::Auth* auth = &auth_;
        // The limit covers only the sign-in at the auth service, not the profile step after it.
        // The e-mail is trimmed; the password goes as given.
        const std::optional<cloud::User> signedIn = co_await awaitWithin<cloud::User>(
            auth_.signInWithEmailAndPassword(QString::fromStdString(trim(email)), QString::fromStdString(password)),
            options_.loginTimeout, [auth](const cloud::User& late) { undoLateSignIn(auth, late); });
        if (!signedIn) {
            timedOut = true;
        } else {
            console("🟢 Login exitoso para uid: " + signedIn->uid);
            co_return co_await _buildAuthorizedPosUser(*signedIn);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // (The reason is built before the await: GCC mishandles temporaries of a conditional inside co_await.)
    std::string reason = describe(failure);
    if (timedOut) reason = std::string("TimeoutException: ") + kLoginTimeoutText;
    co_await _signOutRejectedLogin(reason);
    // The time-out goes first: failure is null then, and the helpers below must not rethrow a null
    // pointer.
    if (timedOut) throw AuthRepoException(kLoginTimeoutText);
    // Order matters: emailLoginFailureText() has a text for every AuthException, so if it ran
    // earlier it would turn a connection failure or "too-many-requests" into a plain
    // AuthRepoException.
    if (auto text = connectionFailureText(failure)) throw AuthConnectionError(*text);
    if (auto text = accountRefusalText(failure)) throw AuthAccountRefused(*text);
    if (auto text = emailLoginFailureText(failure)) throw AuthRepoException(*text);
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<AppUser>> FirebaseAuthRepo::registerWithEmailPassword(std::string name, std::string lastName,
                                                                                std::string email,
                                                                                std::string password) {
    try {
        const cloud::User account = co_await auth_.createUserWithEmailAndPassword(QString::fromStdString(email),
                                                                                  QString::fromStdString(password));
        AppUser user;
        user.uid = account.uid;
        user.email = email;
        user.name = name;
        user.lastName = lastName;
        user.orgId = "";
        user.employeerId = "";
        user.active = true;
        // The document's id is the uid, the same key that updateOrgId() and updateBranchId() use
        // to fill in the organisation and branch later.
        co_await db_.collection("users").doc(account.uid).set(user.toJson());
        co_return user;
    } catch (const std::exception& e) {
        // An exception of our own with this message: its printed form, which the sign-up page shows, is
        // "Exception: Register failed: <cause>".
        throw AppException(std::string("Register failed: ") + e.what());
    }
}

QCoro::Task<std::optional<AppUser>> FirebaseAuthRepo::signInWithGoogle() {
    std::exception_ptr failure;
    try {
        co_return co_await _signInWithGoogleDesktop();
    } catch (...) {
        failure = std::current_exception();
    }
    const std::string cause = describe(failure);
    co_await _signOutRejectedLogin(cause);
    // Unlike the e-mail route, every failure, a rights rejection included, leaves as one exception
    // type with the cause in its text.
    throw AuthRepoException("Error with Google sign-in: " + cause);
}

// Two sign-ins in a row: Google yields the tokens, which are then exchanged for a session at the
// auth client. Only that session's user goes on to the profile check.
QCoro::Task<AppUser> FirebaseAuthRepo::_signInWithGoogleDesktop() {
    if (!google_) throw GoogleOAuthError("Google sign-in is not configured for this installation");
    const GoogleTokens tokens = co_await google_->signIn();
    // Built before the await: GCC destroys brace-initialised temporaries of a co_await twice.
    cloud::OAuthCredential credential;
    credential.providerId = "google.com";
    credential.idToken = tokens.idToken.toStdString();
    credential.accessToken = tokens.accessToken.toStdString();
    const cloud::User user = co_await auth_.signInWithCredential(std::move(credential));
    // A user without a uid is refused before the profile step; signInWithGoogle() then signs the
    // session out.
    if (user.uid.empty()) throw UserProfileAuthorizationException::noProfile();
    co_return co_await _buildAuthorizedPosUser(user);
}

QCoro::Task<void> FirebaseAuthRepo::logout() {
    // A shared counter: the next cashier must not find the previous one's Google account, neither in the
    // token store nor in the sign-in window's cookies.
    if (google_) google_->signOut();
    // This comes second, so a failure here still leaves the Google step done.
    co_await auth_.signOut();
}

QCoro::Task<void> FirebaseAuthRepo::updateOrgId(std::string uid, std::string orgId) {
    console("🔷 firebase_auth_repo.updateOrgId() llamado");
    console("🔷 uid: " + uid);
    console("🔷 orgId: " + orgId);
    cloud::Map fields;
    fields.set("orgId", orgId);
    try {
        co_await db_.collection("users").doc(uid).update(std::move(fields));
    } catch (const std::exception& e) {
        // The failure is only logged here; the bare throw passes the same exception on, and the
        // success line below is skipped.
        console(std::string("❌ Error actualizando Firestore: ") + e.what());
        throw;
    }
    console("✅ Firestore actualizado exitosamente con orgId: " + orgId);
}

QCoro::Task<void> FirebaseAuthRepo::updateBranchId(std::string uid, std::string branchId) {
    console("[TEMP_BRANCH_SWITCH] FirebaseAuthRepo.updateBranchId uid=" + uid + " branchId=" + branchId);
    cloud::Map fields;
    fields.set("branchId", branchId);
    // There is no handler here: a failed write goes straight to the caller, and the completion
    // line appears only after a successful one.
    co_await db_.collection("users").doc(uid).update(std::move(fields));
    console("[TEMP_BRANCH_SWITCH] FirebaseAuthRepo.updateBranchId write completed");
}
