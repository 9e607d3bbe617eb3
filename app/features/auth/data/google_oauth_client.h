#pragma once
// The Google sign-in of the desktop: an OAuth 2.0 authorization-code flow with PKCE (S256) and a state,
// shown in the sign-in window (OAuthBrowser), the code exchanged at the token endpoint with HTTP Basic
// client authentication, the tokens kept in the secure token store and refreshed when they expire within
// 30 seconds.
//
//   GoogleOAuthClient google(GoogleOAuthConfig::fromInstallationSettings(), corvane::TokenStore::instance());
//   GoogleTokens t = co_await google.signIn();   // throws GoogleOAuthError
//   google.signOut();                            // forgets the tokens and the window's session
//
// The client id, client secret and both endpoints are installation settings; with any of them unset the
// sign-in fails at once, before any window or request.

#include "cloud/value.h"
#include "cloud/value_json.h"
#include "platform/token_store.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class OAuthBrowser;

struct GoogleOAuthConfig {
    QString clientId;
    QString clientSecret;
    QString authorizationEndpoint;  // ".../o/oauth2/v2/auth"
    QString tokenEndpoint;          // ".../token"

    static GoogleOAuthConfig fromInstallationSettings();

    bool isConfigured() const;
    // The client id's dot-separated labels in reverse order (Google's scheme for installed apps).
    QString callbackScheme() const;
    // The callback scheme followed by ":/oauthredirect".
    QString redirectUri() const;
};

struct GoogleTokens {
    QString accessToken;
    QString idToken;
};

class GoogleOAuthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GoogleOAuthClient {
public:
    // `browser` none: the application's OAuthBrowser::instance() at the time of the sign-in.
    GoogleOAuthClient(GoogleOAuthConfig config, std::shared_ptr<corvane::TokenStore> store,
                      std::shared_ptr<OAuthBrowser> browser = nullptr);

    // "openid", "profile", "email".
    static const QStringList& scopes();
    // Refresh when the stored token expires within this margin.
    static constexpr std::chrono::seconds kExpiryMargin{30};

    // The access token and ID token of a Google account: the stored ones while valid, refreshed ones, or
    // those of a new interactive sign-in. Throws GoogleOAuthError.
    QCoro::Task<GoogleTokens> signIn();
    // Forgets the stored tokens and the sign-in window's session data.
    void signOut();

    // The authorization address for a state and code challenge (exposed for tests).
    QUrl authorizationUrl(const QString& state, const QString& codeChallenge) const;
    const GoogleOAuthConfig& config() const { return config_; }

    // A form body: names and values in order.
    using Form = std::vector<std::pair<QString, QString>>;

private:
    struct TokenPost {
        bool reached = false;  // an HTTP reply arrived
        int status = 0;
        cloud::Json body;  // discarded when not JSON
    };

    QCoro::Task<GoogleTokens> interactive();
    QCoro::Task<TokenPost> postToToken(Form form) const;
    // The reply's error when it is not a valid token reply (also a non-bearer token type); empty when valid.
    static std::string replyProblem(const TokenPost& post);
    std::optional<cloud::Json> storedReply() const;
    void store(cloud::Json reply, const std::optional<std::string>& keepRefreshToken);
    void forgetStored();
    static GoogleTokens tokensOf(const cloud::Json& reply);

    GoogleOAuthConfig config_;
    std::shared_ptr<corvane::TokenStore> store_;
    std::shared_ptr<OAuthBrowser> browser_;
};
