#pragma once
// Authentication client. It talks to an AuthBackend (the local cloud's provider is the one we ship) and
// keeps the signed-in user across restarts of the terminal: uid, e-mail and refresh token in a session
// file readable by the user only (mode 0600) in the data folder. Tokens never reach a log.
//
//   auto& auth = cloud::Auth::instance();
//   cloud::User u = co_await auth.signInWithEmailAndPassword("cajero@corvane.test", password);
//   QString token = co_await auth.getIdToken();   // cached while over 5 minutes remain
//
// Failures are cloud::AuthException with the platform's codes: "invalid-email", "invalid-credential",
// "user-disabled", "too-many-requests", "email-already-in-use", "weak-password", "operation-not-allowed",
// "invalid-refresh-token", "network-request-failed", "unknown".

// moc cannot parse the standard library headers that the value types pull in.
#ifndef Q_MOC_RUN
#include "cloud/firestore.h"
#endif

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace cloud {

class AuthException : public Exception {
public:
    AuthException(std::string code, std::string message)
        : Exception(std::move(code), std::move(message), "firebase_auth") {}
};

struct User {
    std::string uid;
    std::string email;
    bool operator==(const User&) const = default;
};

// A third-party credential (Google: the OAuth id token and access token).
struct OAuthCredential {
    std::string providerId;  // "google.com"
    std::string idToken;
    std::string accessToken;
};

class AuthBackend;

class Auth : public QObject {
    Q_OBJECT
public:
    // The session lives in <data folder>/auth-session.json.
    explicit Auth(std::shared_ptr<AuthBackend> backend, QObject* parent = nullptr);
    // The session lives in sessionFile (tests; several installations in one folder).
    Auth(std::shared_ptr<AuthBackend> backend, QString sessionFile, QObject* parent = nullptr);
    ~Auth() override;

    // The instance the cloud-app start-up made. Throws Exception("failed-precondition") before that.
    static Auth& instance();
    static bool hasInstance();
    static void setInstance(Auth* auth);

    std::optional<User> currentUser() const;

    QCoro::Task<User> signInWithEmailAndPassword(QString email, QString password);
    QCoro::Task<User> createUserWithEmailAndPassword(QString email, QString password);
    QCoro::Task<User> signInWithCredential(OAuthCredential credential);
    QCoro::Task<void> signOut();
    // The current ID token; refreshed when fewer than 5 minutes remain or when forced.
    // Throws AuthException("no-current-user") when nobody is signed in. A refresh token the provider no
    // longer accepts signs the user out (authStateChanged) and throws "invalid-refresh-token".
    QCoro::Task<QString> getIdToken(bool forceRefresh = false);
    // The provider refused the session elsewhere (a document call's own refresh): signs the user out as
    // getIdToken would (authStateChanged, sessionRefused). Nothing happens when nobody is signed in.
    void refuseSession();

    AuthBackend& backend() { return *backend_; }

signals:
    void authStateChanged();
    // The provider refused the session (expired, revoked, account disabled); follows authStateChanged.
    void sessionRefused();

private:
    struct Private;
    std::shared_ptr<AuthBackend> backend_;
    std::unique_ptr<Private> d_;
};

}  // namespace cloud
