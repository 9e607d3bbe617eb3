/*
 * Obtains Google tokens by reusing the kept ones, refreshing them, or asking the user, in that
 * order. The silent path reads the kept reply and trades its refresh token when the tokens are
 * about to expire; the interactive path opens the sign-in window and exchanges the code it brings
 * back. Both send their form through the same request, and a reply is kept only after it has been
 * checked and both tokens were found in it. The token store is the shared state: one entry per
 * token endpoint, holding one reply per set of scopes.
 */
#include "features/auth/data/google_oauth_client.h"

#include "cloud/value_json.h"
#include "features/auth/data/oauth_browser.h"
#include "features/auth/data/pkce.h"
#include "platform/clock.h"
#include "platform/log.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <set>

namespace {

const char* kLogName = "Corvane.googleSignIn";

// The key under which one set of scopes keeps its last valid token reply.
std::string scopeKey() { return GoogleOAuthClient::scopes().join(QLatin1Char(' ')).toStdString(); }

// Google answers the short scopes with their long names.
QString canonicalScope(const QString& s) {
    if (s == QLatin1String("https://www.googleapis.com/auth/userinfo.email")) return QStringLiteral("email");
    if (s == QLatin1String("https://www.googleapis.com/auth/userinfo.profile")) return QStringLiteral("profile");
    return s;
}

// Expects the scope as the array written by store, not as the space-separated text of a raw reply.
// Extra granted scopes do no harm, but one missing scope makes signIn ask the user again.
bool grantsAllScopes(const cloud::Json& reply) {
    if (!reply.contains("scope") || !reply["scope"].is_array()) return false;
    std::set<QString> granted;
    for (const auto& s : reply["scope"])
        if (s.is_string()) granted.insert(canonicalScope(QString::fromStdString(s.get<std::string>())));
    return std::all_of(GoogleOAuthClient::scopes().begin(), GoogleOAuthClient::scopes().end(),
                       [&](const QString& s) { return granted.count(s) > 0; });
}

// Names and values are percent-encoded one by one, so a "&" or "=" inside a value becomes %26 or
// %3D and cannot split the form.
QByteArray formEncode(const GoogleOAuthClient::Form& form) {
    QByteArray out;
    for (const auto& [key, value] : form) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Accepts any JSON value, including a discarded one: whatever is not an object with a text under
// the key gives the fallback.
std::string textOr(const cloud::Json& j, const char* key, std::string fallback = {}) {
    if (j.is_object() && j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
    return fallback;
}

}  // namespace

// A client id made of spaces counts as unset. Both endpoints must be non-empty and parse as URLs.
bool GoogleOAuthConfig::isConfigured() const {
    return !clientId.trimmed().isEmpty() && !clientSecret.isEmpty() && QUrl(authorizationEndpoint).isValid() &&
           !authorizationEndpoint.isEmpty() && QUrl(tokenEndpoint).isValid() && !tokenEndpoint.isEmpty();
}

// For example, the client id "a.b.c" gives the scheme "c.b.a", and redirectUri then gives
// "c.b.a:/oauthredirect".
QString GoogleOAuthConfig::callbackScheme() const {
    QStringList labels = clientId.split(QLatin1Char('.'));
    std::reverse(labels.begin(), labels.end());
    return labels.join(QLatin1Char('.'));
}

QString GoogleOAuthConfig::redirectUri() const { return callbackScheme() + QStringLiteral(":/oauthredirect"); }

GoogleOAuthClient::GoogleOAuthClient(GoogleOAuthConfig config, std::shared_ptr<corvane::TokenStore> store,
                                     std::shared_ptr<OAuthBrowser> browser)
    : config_(std::move(config)), store_(std::move(store)), browser_(std::move(browser)) {}

// The list is used for the request, for the check of kept tokens and, joined in this order, as
// their key in the store. Changing or reordering it means replies kept earlier are no longer
// found.
const QStringList& GoogleOAuthClient::scopes() {
    static const QStringList s{QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("email")};
    return s;
}

QUrl GoogleOAuthClient::authorizationUrl(const QString& state, const QString& codeChallenge) const {
    const std::pair<const char*, QString> params[] = {
        {"response_type", QStringLiteral("code")},
        {"client_id", config_.clientId},
        {"redirect_uri", config_.redirectUri()},
        {"scope", scopes().join(QLatin1Char(' '))},
        {"state", state},
        {"code_challenge", codeChallenge},
        {"code_challenge_method", QStringLiteral("S256")},
    };
    QByteArray query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty()) query += '&';
        query += QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
    }
    // The query is already percent-encoded, with the scopes as "openid%20profile%20email", so the
    // address is read as encoded text and not encoded a second time.
    return QUrl::fromEncoded(config_.authorizationEndpoint.toUtf8() + '?' + query);
}

// A missing store, a missing entry, unreadable JSON or no object for these scopes all give
// nullopt, which signIn treats as never having signed in.
std::optional<cloud::Json> GoogleOAuthClient::storedReply() const {
    if (!store_) return std::nullopt;
    auto text = store_->read(config_.tokenEndpoint.toStdString());
    if (!text) return std::nullopt;
    cloud::Json all = cloud::Json::parse(*text, nullptr, false);
    if (!all.is_object() || !all.contains(scopeKey()) || !all[scopeKey()].is_object()) return std::nullopt;
    return all[scopeKey()];
}

// Turns a raw token reply into the kept form. An expires_in of 3600 becomes an expires_at
// 3,600,000 ms from now; without a numeric expires_in no such field is added, and signIn then
// reuses the tokens with no time limit.
void GoogleOAuthClient::store(cloud::Json reply, const std::optional<std::string>& keepRefreshToken) {
    // A refresh reply may leave out the refresh token. The one just used is carried over,
    // otherwise the next expiry would force an interactive sign-in.
    if (textOr(reply, "refresh_token").empty() && keepRefreshToken) reply["refresh_token"] = *keepRefreshToken;
    // The expiry as a point in time, and the scopes granted (the requested ones when the reply names none).
    if (reply.contains("expires_in") && reply["expires_in"].is_number())
        reply["expires_at"] =
            corvane::Clock::nowMillis() + static_cast<std::int64_t>(reply["expires_in"].get<double>() * 1000);
    cloud::Json granted = cloud::Json::array();
    const std::string scope = textOr(reply, "scope");
    if (!scope.empty()) {
        for (const auto& s : QString::fromStdString(scope).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            granted.push_back(s.toStdString());
    } else {
        for (const auto& s : scopes()) granted.push_back(s.toStdString());
    }
    // Replaces the scope text with an array, the form grantsAllScopes looks for.
    reply["scope"] = granted;
    if (!store_) return;
    cloud::Json all = cloud::Json::object();
    // The old entry is read back first so that replies kept for other sets of scopes survive the
    // write. An unreadable entry is replaced by a new object.
    if (auto text = store_->read(config_.tokenEndpoint.toStdString())) {
        cloud::Json old = cloud::Json::parse(*text, nullptr, false);
        if (old.is_object()) all = std::move(old);
    }
    all[scopeKey()] = std::move(reply);
    // A failed write is only logged, as the caller already holds valid tokens for this session.
    if (!store_->write(config_.tokenEndpoint.toStdString(), all.dump()))
        corvane::log::record(kLogName, "The Google tokens could not be kept; the next sign-in asks again",
                             corvane::log::kWarning);
}

// Removes the whole entry of the token endpoint, so replies kept for other sets of scopes go with
// it.
void GoogleOAuthClient::forgetStored() {
    if (store_) store_->remove(config_.tokenEndpoint.toStdString());
}

void GoogleOAuthClient::signOut() {
    forgetStored();
    // The window's session is cleared too, through the same browser that interactive would use.
    auto browser = browser_ ? browser_ : OAuthBrowser::instance();
    if (browser) browser->clearSession();
}

// Both tokens are required; a reply with only one of them throws.
GoogleTokens GoogleOAuthClient::tokensOf(const cloud::Json& reply) {
    GoogleTokens t{QString::fromStdString(textOr(reply, "access_token")),
                   QString::fromStdString(textOr(reply, "id_token"))};
    if (t.accessToken.isEmpty() || t.idToken.isEmpty())
        throw GoogleOAuthError("Failed to get tokens from Google Sign-In");
    return t;
}

// A 400 with error invalid_grant and description "Expired" gives "token endpoint answered 400:
// invalid_grant (Expired)". A 200 whose body is not a JSON object is a problem as well.
std::string GoogleOAuthClient::replyProblem(const TokenPost& post) {
    const std::string error = textOr(post.body, "error");
    if (post.status != 200 || !post.body.is_object() || !error.empty()) {
        std::string text = "token endpoint answered " + std::to_string(post.status);
        if (!error.empty()) text += ": " + error;
        const std::string description = textOr(post.body, "error_description");
        if (!description.empty()) text += " (" + description + ")";
        return text;
    }
    // The comparison ignores case, so "Bearer" passes, while a reply that names no token type
    // fails.
    if (QString::fromStdString(textOr(post.body, "token_type")).toLower() != QLatin1String("bearer"))
        return "token endpoint gave a token that is not a bearer token";
    return {};
}

QCoro::Task<GoogleOAuthClient::TokenPost> GoogleOAuthClient::postToToken(Form form) const {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(config_.tokenEndpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    request.setRawHeader("Authorization",
                         "Basic " + (config_.clientId + QLatin1Char(':') + config_.clientSecret).toUtf8().toBase64());
    // Redirects are not followed, so the client credentials and the form go to the configured
    // endpoint only; a 3xx answer reaches replyProblem as an error status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager, so the reply is destroyed before the manager that is its parent
    // and would otherwise delete it too.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, formEncode(form)));
    co_await qCoro(reply.get()).waitForFinished();
    TokenPost out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP reply arrived. The result then keeps reached false, which
    // callers check before looking at the body.
    if (!status.isValid()) co_return out;
    out.reached = true;
    out.status = status.toInt();
    const QByteArray body = reply->readAll();
    out.body = cloud::Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    co_return out;
}

QCoro::Task<GoogleTokens> GoogleOAuthClient::signIn() {
    if (!config_.isConfigured()) throw GoogleOAuthError("Google sign-in is not configured for this installation");

    // The loop runs again only after a rejected refresh token has been forgotten. Each break leads
    // to the interactive sign-in.
    for (;;) {
        const auto stored = storedReply();
        if (!stored || !grantsAllScopes(*stored)) break;
        const bool hasExpiry = stored->contains("expires_at") && (*stored)["expires_at"].is_number_integer();
        const std::int64_t msLeft =
            hasExpiry ? (*stored)["expires_at"].get<std::int64_t>() - corvane::Clock::nowMillis() : 0;
        // With exactly 30,000 ms left the tokens are refreshed; with 30,001 ms they are reused.
        if (!hasExpiry || msLeft > std::chrono::milliseconds(kExpiryMargin).count()) co_return tokensOf(*stored);

        const std::string refreshToken = textOr(*stored, "refresh_token");
        if (refreshToken.empty()) break;
        Form form;
        form.emplace_back(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
        form.emplace_back(QStringLiteral("refresh_token"), QString::fromStdString(refreshToken));
        const TokenPost post = co_await postToToken(std::move(form));
        if (!post.reached) break;  // the endpoint cannot be reached: ask the user again
        const std::string problem = replyProblem(post);
        if (problem.empty()) {
            // The tokens are taken out before the reply is stored. If one is missing this throws,
            // and the entry kept earlier stays as it was.
            GoogleTokens tokens = tokensOf(post.body);
            store(post.body, refreshToken);
            corvane::log::record(kLogName, "Google tokens refreshed", corvane::log::kInfo);
            co_return tokens;
        }
        // OAuth uses this error for a refresh token that is expired or revoked, so trying it again
        // is pointless. Other errors throw and leave the kept tokens in place for a later attempt.
        if (textOr(post.body, "error") == "invalid_grant") {
            forgetStored();
            continue;
        }
        throw GoogleOAuthError("Google token refresh failed: " + problem);
    }
    co_return co_await interactive();
}

QCoro::Task<GoogleTokens> GoogleOAuthClient::interactive() {
    // The state and verifier are new for each attempt. The address carries only the challenge made
    // from the verifier; the verifier itself is sent later with the code, which ties the exchange
    // to this request.
    const QString state = pkce::newState();
    const QString verifier = pkce::newCodeVerifier();
    const QUrl url = authorizationUrl(state, pkce::codeChallenge(verifier));

    auto browser = browser_ ? browser_ : OAuthBrowser::instance();
    if (!browser) throw GoogleOAuthError("No web view is available for the Google sign-in");
    const std::optional<QUrl> redirect = co_await browser->authorize(url, config_.callbackScheme());
    if (!redirect) throw GoogleOAuthError("Google Sign-In cancelled or failed");

    const QUrlQuery query(*redirect);
    if (query.hasQueryItem(QStringLiteral("error")))
        throw GoogleOAuthError("Google refused the sign-in: " +
                               query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded).toStdString());
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) throw GoogleOAuthError("The Google sign-in redirect carries no code");
    // The redirect must return the very state sent above, otherwise its code could belong to a
    // different sign-in and is not exchanged.
    if (!query.hasQueryItem(QStringLiteral("state")) ||
        query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state)
        throw GoogleOAuthError("The Google sign-in redirect does not carry the state that was sent");

    Form form;
    form.emplace_back(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.emplace_back(QStringLiteral("code"), code);
    // OAuth requires the same redirect address here as in the authorization request, so both take
    // it from redirectUri.
    form.emplace_back(QStringLiteral("redirect_uri"), config_.redirectUri());
    form.emplace_back(QStringLiteral("code_verifier"), verifier);
    const TokenPost post = co_await postToToken(std::move(form));
    if (!post.reached) throw GoogleOAuthError("Google Sign-In cancelled or failed");
    const std::string problem = replyProblem(post);
    if (!problem.empty()) throw GoogleOAuthError("Google token exchange failed: " + problem);
    GoogleTokens tokens = tokensOf(post.body);
    // A new sign-in has no earlier refresh token to carry over, so only one in the reply itself is
    // kept.
    store(post.body, std::nullopt);
    co_return tokens;
}
