/*
 * Signs users in through a backend and keeps the resulting session both in memory and in a JSON
 * file. Each successful sign-in, sign-up or token refresh passes its reply through adopt, which
 * replaces the session, the cached ID token and the file together; forget clears the same three.
 * The constructor reads the file back, so a user can be signed in before the backend has been
 * called. Sign-in and sign-out emit authStateChanged after the state has changed, while a plain
 * refresh emits nothing.
 */
#include "cloud/auth.h"

#include "cloud/auth_backend.h"
#include "platform/clock.h"
#include "platform/installation_settings.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <filesystem>

namespace cloud {
namespace {

// Not owned: setInstance only stores the pointer, and the destructor clears it when it still
// points to the object being destroyed.
Auth* g_instance = nullptr;

// ID tokens are handed out from the cache while more than this remains.
constexpr std::int64_t kRefreshMarginMs = 5 * 60 * 1000;

struct Session {
    std::string uid;
    std::string email;
    std::string refreshToken;
};

// The signed-in user outlives the process in a small JSON file that only the user can read.
std::optional<Session> readSession(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto j = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    Session s;
    s.uid = j.value("uid", "");
    s.email = j.value("email", "");
    s.refreshToken = j.value("refreshToken", "");
    // The email may be missing, but without a uid or refresh token the session could not be
    // renewed, so it counts as signed out.
    if (s.uid.empty() || s.refreshToken.empty()) return std::nullopt;
    return s;
}

bool writeSession(const QString& path, const Session& s) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString tmp = path + QStringLiteral(".tmp");
    // NewOnly refuses an existing file, so a leftover from an interrupted write has to go first.
    // Creating the file anew also applies the owner-only permissions from the start.
    QFile::remove(tmp);
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const nlohmann::json j = {{"uid", s.uid}, {"email", s.email}, {"refreshToken", s.refreshToken}};
    const std::string text = j.dump();
    const bool ok =
        f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) && f.flush();
    f.close();
    if (!ok) {
        QFile::remove(tmp);
        return false;
    }
    std::error_code ec;
    // The rename comes only after a complete write, so a failure before it leaves the previous
    // session file as it was.
    std::filesystem::rename(QFile::encodeName(tmp).toStdString(), QFile::encodeName(path).toStdString(), ec);
    if (ec) QFile::remove(tmp);
    return !ec;
}

}  // namespace

struct Auth::Private {
    QString sessionFile;
    std::optional<Session> session;
    std::string idToken;
    std::int64_t idTokenExpiresAtMs = 0;

    void adopt(const TokenReply& r) {
        session = Session{r.uid, r.email, r.refreshToken};
        idToken = r.idToken;
        // expiresIn is in seconds: 3600 gives an expiry 3,600,000 ms from now, and with the
        // 300,000 ms margin getIdToken serves the cached token for about 55 minutes.
        idTokenExpiresAtMs = corvane::Clock::nowMillis() + r.expiresIn * 1000;
        // A failed write is only logged; the user stays signed in for this run.
        if (!writeSession(sessionFile, *session))
            corvane::log::console("⚠️ [Auth] No se pudo guardar la sesión en " + sessionFile.toStdString());
    }
    void forget() {
        session.reset();
        idToken.clear();
        idTokenExpiresAtMs = 0;
        QFile::remove(sessionFile);
    }
};

Auth::Auth(std::shared_ptr<AuthBackend> backend, QObject* parent)
    : Auth(std::move(backend),
           QDir(corvane::InstallationSettings::dataDir()).filePath(QStringLiteral("auth-session.json")), parent) {}

Auth::Auth(std::shared_ptr<AuthBackend> backend, QString sessionFile, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), d_(std::make_unique<Private>()) {
    d_->sessionFile = std::move(sessionFile);
    // Only the session is restored, not an ID token, so the first getIdToken after a restart goes
    // to the backend.
    d_->session = readSession(d_->sessionFile);
}

Auth::~Auth() {
    if (g_instance == this) g_instance = nullptr;
}

Auth& Auth::instance() {
    if (!g_instance)
        throw Exception("failed-precondition", "The authentication client has not been initialised.", "firebase_auth");
    return *g_instance;
}

bool Auth::hasInstance() { return g_instance != nullptr; }

void Auth::setInstance(Auth* auth) { g_instance = auth; }

std::optional<User> Auth::currentUser() const {
    if (!d_->session) return std::nullopt;
    return User{d_->session->uid, d_->session->email};
}

QCoro::Task<User> Auth::signInWithEmailAndPassword(QString email, QString password) {
    auto backend = backend_;
    const TokenReply r = co_await backend->signInWithPassword(email.toStdString(), password.toStdString());
    d_->adopt(r);
    emit authStateChanged();
    co_return User{r.uid, r.email};
}

QCoro::Task<User> Auth::createUserWithEmailAndPassword(QString email, QString password) {
    auto backend = backend_;
    const TokenReply r = co_await backend->signUp(email.toStdString(), password.toStdString());
    d_->adopt(r);
    emit authStateChanged();
    co_return User{r.uid, r.email};
}

QCoro::Task<User> Auth::signInWithCredential(OAuthCredential credential) {
    auto backend = backend_;
    const TokenReply r = co_await backend->signInWithCredential(std::move(credential));
    d_->adopt(r);
    emit authStateChanged();
    co_return User{r.uid, r.email};
}

QCoro::Task<void> Auth::signOut() {
    if (!d_->session) co_return;
    // Copied out because forget destroys the session that holds it.
    const std::string refreshToken = d_->session->refreshToken;
    d_->forget();
    emit authStateChanged();
    // The local session is gone whatever the provider answers; revoking is best effort.
    auto backend = backend_;
    try {
        co_await backend->signOut(refreshToken);
    } catch (const Exception& e) {
        corvane::log::console("⚠️ [Auth] No se pudo revocar la sesión: " + e.code());
    }
}

void Auth::refuseSession() {
    // A second refusal of the same session stops here, so listeners hear of it once.
    if (!d_->session) return;
    d_->forget();
    emit authStateChanged();
    emit sessionRefused();
}

QCoro::Task<QString> Auth::getIdToken(bool forceRefresh) {
    if (!d_->session) throw AuthException("no-current-user", "No user is signed in.");
    if (!forceRefresh && !d_->idToken.empty() &&
        d_->idTokenExpiresAtMs - corvane::Clock::nowMillis() > kRefreshMarginMs)
        co_return QString::fromStdString(d_->idToken);

    // Remembered across the wait below, during which the session may be cleared or replaced by
    // another user's.
    const std::string uid = d_->session->uid;
    auto backend = backend_;
    try {
        const TokenReply r = co_await backend->refreshIdToken(d_->session->refreshToken);
        // Someone signed out or in while the refresh ran: that reply is no longer ours.
        if (!d_->session || d_->session->uid != uid) throw AuthException("no-current-user", "No user is signed in.");
        TokenReply kept = r;
        // adopt overwrites the whole session, so fields the reply leaves empty are filled from the
        // current one. An empty refresh token would otherwise be saved, and readSession would
        // reject the file at the next start.
        if (kept.email.empty()) kept.email = d_->session->email;
        if (kept.refreshToken.empty()) kept.refreshToken = d_->session->refreshToken;
        d_->adopt(kept);
        co_return QString::fromStdString(kept.idToken);
    } catch (const AuthException& e) {
        // Only these two codes end the session; after others, such as a network failure, the user
        // stays signed in and a later call can try again. The uid check keeps a late refusal from
        // signing out a different user.
        if (e.code() == "invalid-refresh-token" || e.code() == "user-disabled") {
            if (d_->session && d_->session->uid == uid) refuseSession();
        }
        throw;
    }
}

}  // namespace cloud
