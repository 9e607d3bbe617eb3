// The Google sign-in's OAuth flow against a scripted token endpoint on 127.0.0.1 and a scripted sign-in
// window: PKCE and state, refused or abandoned consent, token-endpoint failures, refresh and storage.
#include "app/authrepo/scripted_browser.h"
#include "features/auth/data/google_oauth_client.h"
#include "features/auth/data/oauth_browser.h"
#include "features/auth/data/pkce.h"
#include "platform/clock.h"
#include "platform/token_store.h"
#include "support/event_loop.h"
#include "support/scripted_http_server.h"

#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// extra goes inside the object, just before the closing brace, so it has to begin with a comma for
// the reply to stay valid JSON.
QByteArray tokenReply(const QByteArray& extra = {}) {
    return R"({"access_token":"ya29.access","id_token":"eyJ.id.token","token_type":"Bearer","expires_in":3600,)"
           R"("scope":"openid https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/userinfo.profile",)"
           R"("refresh_token":"1//refresh")" +
           extra + "}";
}

// Joins a scripted token endpoint, an in-memory store, a scripted window and a clock that stands
// still until a test moves it. Tests tell where tokens came from by counting: opened windows mean
// a person was asked, requests mean the endpoint was asked, and neither growing means the store
// answered.
class GoogleOAuthTest : public ::testing::Test {
protected:
    ScriptedHttpServer server;
    std::shared_ptr<corvane::MemoryTokenStore> store = std::make_shared<corvane::MemoryTokenStore>();
    std::shared_ptr<ScriptedBrowser> browser = std::make_shared<ScriptedBrowser>();
    // Declared before clock, whose function reads it, so it has its value by the time the clock is
    // installed. Only the steps added to it matter, not the date.
    qint64 nowMs = QDateTime(QDate(2025, 3, 1), QTime(12, 0)).toMSecsSinceEpoch();
    corvane::ScopedClock clock{[this] { return QDateTime::fromMSecsSinceEpoch(nowMs); }};

    void SetUp() override {
        // The default reply suits both a code exchange and a refresh, since it is the same for
        // whatever grant is asked.
        server.handler = [](const ScriptedHttpServer::Request&) { return ScriptedHttpServer::json(200, tokenReply()); };
    }

    GoogleOAuthConfig config() const {
        return {"123-abc.apps.googleusercontent.com", "s3cret:x", server.base() + "/o/oauth2/v2/auth",
                server.base() + "/token"};
    }
    // Clients made here share the store and the browser, so tokens belong to the fixture and not
    // to one client.
    GoogleOAuthClient client() { return GoogleOAuthClient(config(), store, browser); }

    // Catches GoogleOAuthError alone. A failure of another type escapes and fails the test, so the
    // comparisons check the type along with the text.
    std::string signInError(GoogleOAuthClient& c) {
        try {
            testsupport::await(c.signIn());
        } catch (const GoogleOAuthError& e) {
            return e.what();
        }
        return "no error";
    }
    // Looks only under the endpoint of config(). Tokens of a client with another endpoint are not
    // seen here.
    bool stored() { return store->read(config().tokenEndpoint.toStdString()).has_value(); }
};

// The client id is split at its dots and joined in reverse: 123-abc, apps, googleusercontent, com
// becomes com.googleusercontent.apps.123-abc, with the hyphen untouched. The redirect has a single
// slash after the colon because such an address has no host.
TEST_F(GoogleOAuthTest, CallbackSchemeIsTheReversedClientId) {
    EXPECT_EQ(config().callbackScheme(), "com.googleusercontent.apps.123-abc");
    EXPECT_EQ(config().redirectUri(), "com.googleusercontent.apps.123-abc:/oauthredirect");
}

TEST_F(GoogleOAuthTest, PkceCodeChallengeIsS256OfTheVerifier) {
    // RFC 7636, appendix B.
    EXPECT_EQ(pkce::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const QString a = pkce::newCodeVerifier(), b = pkce::newCodeVerifier();
    // RFC 7636 allows 43 to 128 characters for a verifier.
    EXPECT_EQ(a.size(), 80);
    EXPECT_NE(a, b);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{25}$").match(pkce::newState()).hasMatch());
}

// Follows one sign-in through its two halves, the address opened in the window and the form posted
// to the token endpoint, and then checks that they belong together.
TEST_F(GoogleOAuthTest, InteractiveFlowSendsPkceAndStateAndStoresTheTokens) {
    auto c = client();
    const GoogleTokens t = testsupport::await(c.signIn());
    EXPECT_EQ(t.accessToken, "ya29.access");
    EXPECT_EQ(t.idToken, "eyJ.id.token");

    ASSERT_EQ(browser->opened.size(), 1u);
    const QUrl auth = browser->opened[0];
    EXPECT_EQ(auth.path(), "/o/oauth2/v2/auth");
    EXPECT_EQ(browser->scheme, "com.googleusercontent.apps.123-abc");
    const QUrlQuery q(auth);
    QStringList keys;
    for (const auto& [k, v] : q.queryItems()) keys << k;
    // The order is compared too, so a parameter that is added or moved fails here.
    EXPECT_EQ(keys, (QStringList{"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                                 "code_challenge_method"}));
    EXPECT_EQ(q.queryItemValue("response_type"), "code");
    EXPECT_EQ(q.queryItemValue("client_id"), "123-abc.apps.googleusercontent.com");
    // Full decoding makes the comparison hold whether or not the colon and slash travelled
    // percent-encoded.
    EXPECT_EQ(q.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              "com.googleusercontent.apps.123-abc:/oauthredirect");
    EXPECT_EQ(q.queryItemValue("scope", QUrl::FullyDecoded), "openid profile email");
    EXPECT_EQ(q.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(q.queryItemValue("state").size(), 25);

    ASSERT_EQ(server.requests.size(), 1u);
    const auto& req = server.requests[0];
    EXPECT_EQ(req.target, "/token");
    EXPECT_EQ(req.header("content-type"), "application/x-www-form-urlencoded");
    // The secret contains a colon itself. Basic authentication divides the pair at the first
    // colon, and the client id has none, so the secret arrives whole.
    EXPECT_EQ(req.header("authorization"),
              "Basic " + QByteArray("123-abc.apps.googleusercontent.com:s3cret:x").toBase64());
    QStringList formKeys;
    const QUrlQuery form = req.form();
    for (const auto& [k, v] : form.queryItems()) formKeys << k;
    EXPECT_EQ(formKeys, (QStringList{"grant_type", "code", "redirect_uri", "code_verifier"}));
    EXPECT_FALSE(req.body.contains("client_secret"));  // Basic authentication only
    EXPECT_EQ(form.queryItemValue("grant_type"), "authorization_code");
    EXPECT_EQ(form.queryItemValue("code"), "auth-code-1");
    const QString verifier = form.queryItemValue("code_verifier");
    EXPECT_EQ(verifier.size(), 80);
    // Ties the halves together: the challenge went out with the window's address and the verifier
    // only with the exchange. Hashing the verifier again must give that challenge, or a real
    // endpoint would refuse the code.
    EXPECT_EQ(pkce::codeChallenge(verifier), q.queryItemValue("code_challenge"));

    // A second sign-in while the token is valid opens no window and asks nobody.
    nowMs += 10 * 60 * 1000;
    // Ten minutes of the 3600 seconds are gone, so 3000 remain, far more than the 30 second
    // margin, and the stored reply is used.
    const GoogleTokens again = testsupport::await(c.signIn());
    EXPECT_EQ(again.accessToken, "ya29.access");
    EXPECT_EQ(browser->opened.size(), 1u);
    EXPECT_EQ(server.requests.size(), 1u);
}

struct RedirectCase {
    const char* name;
    // Plays the person at the window: it receives the query of the opened address and returns the
    // query of the redirect, or nothing when the window is closed.
    std::function<std::optional<QString>(const QUrlQuery&)> user;
    std::string error;
};

class RedirectTest : public GoogleOAuthTest, public ::testing::WithParamInterface<RedirectCase> {};

// The redirect is judged before the code is exchanged, so in these cases the endpoint must not see
// a single request.
TEST_P(RedirectTest, FailsWithoutAskingForTokens) {
    browser->user = GetParam().user;
    auto c = client();
    EXPECT_EQ(signInError(c), GetParam().error);
    EXPECT_TRUE(server.requests.empty());
    EXPECT_FALSE(stored());
}

// The case's name becomes the end of the test's name, so it has to be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Redirects, RedirectTest,
    ::testing::Values(
        RedirectCase{"ClosedWindow", [](const QUrlQuery&) { return std::optional<QString>(); },
                     "Google Sign-In cancelled or failed"},
        RedirectCase{"DeniedConsent",
                     [](const QUrlQuery& q) {
                         // Sends back the state it was given. Without it the sign-in would fail as
                         // a state mismatch and the refusal itself would go untested.
                         return std::optional<QString>("error=access_denied&state=" + q.queryItemValue("state"));
                     },
                     "Google refused the sign-in: access_denied"},
        RedirectCase{"StateMismatch", [](const QUrlQuery&) { return std::optional<QString>("code=c&state=forged"); },
                     "The Google sign-in redirect does not carry the state that was sent"},
        RedirectCase{"StateMissing", [](const QUrlQuery&) { return std::optional<QString>("code=c"); },
                     "The Google sign-in redirect does not carry the state that was sent"},
        RedirectCase{"NoCode",
                     [](const QUrlQuery& q) { return std::optional<QString>("state=" + q.queryItemValue("state")); },
                     "The Google sign-in redirect carries no code"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TokenEndpointCase {
    const char* name;
    int status;
    QByteArray body;
    std::string error;
};

class TokenEndpointTest : public GoogleOAuthTest, public ::testing::WithParamInterface<TokenEndpointCase> {};

TEST_P(TokenEndpointTest, InvalidTokenReplyFailsAndStoresNothing) {
    // A copy, which the handler then captures by value, so the reply does not depend on a local of
    // this test.
    const auto p = GetParam();
    server.handler = [p](const auto&) { return ScriptedHttpServer::json(p.status, p.body); };
    auto c = client();
    EXPECT_EQ(signInError(c), p.error);
    EXPECT_FALSE(stored());
}

// Status 200 is not enough: an error member, a body that is not JSON, a token of another type or a
// missing id token each fail. "BEARER" in the last case gets past the type check, so the
// comparison ignores case and the missing id token is what stops the sign-in.
INSTANTIATE_TEST_SUITE_P(
    Replies, TokenEndpointTest,
    ::testing::Values(
        TokenEndpointCase{"BadRequest", 400, R"({"error":"invalid_grant","error_description":"Bad code"})",
                          "Google token exchange failed: token endpoint answered 400: invalid_grant (Bad code)"},
        TokenEndpointCase{"ErrorWithStatus200", 200, R"({"error":"server_error"})",
                          "Google token exchange failed: token endpoint answered 200: server_error"},
        TokenEndpointCase{"NotJson", 200, "<html>", "Google token exchange failed: token endpoint answered 200"},
        TokenEndpointCase{"NotBearer", 200, R"({"access_token":"a","id_token":"i","token_type":"mac"})",
                          "Google token exchange failed: token endpoint gave a token that is not a bearer token"},
        TokenEndpointCase{"NoIdToken", 200, R"({"access_token":"a","token_type":"BEARER"})",
                          "Failed to get tokens from Google Sign-In"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoogleOAuthTest, UnreachableTokenEndpointFails) {
    quint16 port;
    {
        // Listening on port 0 makes the system pick a free port. The probe closes at the end of
        // the block, which leaves a port number with nobody behind it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    auto cfg = config();
    cfg.tokenEndpoint = QStringLiteral("http://127.0.0.1:%1/token").arg(port);
    GoogleOAuthClient c(cfg, store, browser);
    // The window does its part here and only the exchange cannot connect, yet the text is the same
    // as for a closed window.
    EXPECT_EQ(signInError(c), "Google Sign-In cancelled or failed");
}

TEST_F(GoogleOAuthTest, ExpiringTokenIsRefreshedKeepingTheRefreshToken) {
    auto c = client();
    testsupport::await(c.signIn());
    nowMs += (3600 - 20) * 1000;  // 20 s left: within the 30 s margin
    // This reply brings no refresh token. If the client stored it as it came, the earlier
    // "1//refresh" would be lost and the next expiry would need the window.
    server.handler = [](const auto&) {
        return ScriptedHttpServer::json(
            200, R"({"access_token":"ya29.fresh","id_token":"eyJ.fresh","token_type":"Bearer","expires_in":3600})");
    };
    const GoogleTokens t = testsupport::await(c.signIn());
    EXPECT_EQ(t.accessToken, "ya29.fresh");
    EXPECT_EQ(browser->opened.size(), 1u);
    ASSERT_EQ(server.requests.size(), 2u);
    const auto& refresh = server.requests[1];
    EXPECT_EQ(refresh.form().queryItemValue("grant_type"), "refresh_token");
    EXPECT_EQ(refresh.form().queryItemValue("refresh_token", QUrl::FullyDecoded), "1//refresh");
    EXPECT_TRUE(refresh.header("authorization").startsWith("Basic "));

    // The kept refresh token serves the next refresh too.
    nowMs += (3600 - 5) * 1000;
    // The lifetime counts from the refresh, so 5 of its 3600 seconds are left and a refresh is due
    // again. The last reply carried no refresh token, so the one sent now can only be the one that
    // was kept.
    testsupport::await(c.signIn());
    ASSERT_EQ(server.requests.size(), 3u);
    EXPECT_EQ(server.requests[2].form().queryItemValue("refresh_token", QUrl::FullyDecoded), "1//refresh");
    EXPECT_EQ(browser->opened.size(), 1u);
}

TEST_F(GoogleOAuthTest, TokenWithMoreThanThirtySecondsLeftIsNotRefreshed) {
    auto c = client();
    testsupport::await(c.signIn());
    // Leaves 31 seconds, just above the margin, so the one request counted below is still that of
    // the first sign-in.
    nowMs += (3600 - 31) * 1000;
    testsupport::await(c.signIn());
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(GoogleOAuthTest, RevokedRefreshTokenStartsTheWindowAgain) {
    auto c = client();
    testsupport::await(c.signIn());
    nowMs += 3600 * 1000;
    int calls = 0;
    server.handler = [&calls](const ScriptedHttpServer::Request& r) {
        ++calls;
        // Refuses only the refresh. The exchange of a new code gets a full reply, so the flow can
        // recover within the same signIn().
        if (r.form().queryItemValue("grant_type") == "refresh_token")
            return ScriptedHttpServer::json(400, R"({"error":"invalid_grant"})");
        return ScriptedHttpServer::json(200, tokenReply());
    };
    const GoogleTokens t = testsupport::await(c.signIn());
    EXPECT_EQ(t.accessToken, "ya29.access");
    EXPECT_EQ(calls, 2);  // the refresh, then the new code's exchange
    EXPECT_EQ(browser->opened.size(), 2u);
}

TEST_F(GoogleOAuthTest, OtherRefreshErrorFailsTheFlow) {
    auto c = client();
    testsupport::await(c.signIn());
    nowMs += 3600 * 1000;
    server.handler = [](const auto&) { return ScriptedHttpServer::json(500, R"({"error":"internal_failure"})"); };
    // Only invalid_grant means that the refresh token is no longer good. With any other error
    // reply, such as this 500, the sign-in fails and the person is not sent through the window
    // again.
    EXPECT_EQ(signInError(c), "Google token refresh failed: token endpoint answered 500: internal_failure");
    EXPECT_EQ(browser->opened.size(), 1u);
}

TEST_F(GoogleOAuthTest, UnreachableRefreshOrNoRefreshTokenFallsBackToTheWindow) {
    // This reply lives for 60 seconds and has no refresh token, so once it has expired the window
    // is the only way on.
    server.handler = [](const auto&) {
        return ScriptedHttpServer::json(
            200, R"({"access_token":"a1","id_token":"i1","token_type":"bearer","expires_in":60})");
    };
    auto c = client();
    testsupport::await(c.signIn());
    nowMs += 60 * 1000;
    testsupport::await(c.signIn());  // stored reply has no refresh token: window again
    EXPECT_EQ(browser->opened.size(), 2u);

    server.handler = [](const auto&) { return ScriptedHttpServer::json(200, tokenReply()); };
    // The second reply came from the first handler and also lived 60 seconds, so this step uses it
    // up and the new handler's reply gets stored.
    nowMs += 60 * 1000;
    testsupport::await(c.signIn());  // now a refresh token is stored
    EXPECT_EQ(browser->opened.size(), 3u);
    nowMs += 3600 * 1000;
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    // The same store, a token endpoint nobody answers: the refresh cannot be made, the window opens.
    auto cfg = config();
    const std::string key = cfg.tokenEndpoint.toStdString();
    cfg.tokenEndpoint = QStringLiteral("http://127.0.0.1:%1/token").arg(port);
    // The store is keyed by endpoint, so the reply is copied under the new address. Without the
    // copy the client would find no tokens and open the window without trying the refresh that is
    // tested here.
    store->write(cfg.tokenEndpoint.toStdString(), *store->read(key));
    GoogleOAuthClient offline(cfg, store, browser);
    EXPECT_EQ(signInError(offline), "Google Sign-In cancelled or failed");  // the exchange cannot be made either
    // The count rises from 3 to 4, which shows that the failed refresh led to the window before
    // the exchange failed.
    EXPECT_EQ(browser->opened.size(), 4u);
}

TEST_F(GoogleOAuthTest, SignOutForgetsTokensAndTheWindowSession) {
    auto c = client();
    testsupport::await(c.signIn());
    ASSERT_TRUE(stored());
    c.signOut();
    EXPECT_FALSE(stored());
    EXPECT_EQ(browser->cleared, 1);
    testsupport::await(c.signIn());
    EXPECT_EQ(browser->opened.size(), 2u);  // the next cashier meets the window again
}

TEST_F(GoogleOAuthTest, UnconfiguredClientFailsBeforeAnyWindowOrRequest) {
    // The first configuration is empty, the second lacks the secret and the third the
    // authorisation address. Each gap alone must stop the sign-in.
    for (auto cfg : {GoogleOAuthConfig{}, GoogleOAuthConfig{"id.apps", "", "http://x/a", "http://x/t"},
                     GoogleOAuthConfig{"id.apps", "sec", "", "http://x/t"}}) {
        GoogleOAuthClient c(cfg, store, browser);
        EXPECT_EQ(signInError(c), "Google sign-in is not configured for this installation");
    }
    // The browser and server are shared by the three clients, so checking once after the loop
    // covers them all.
    EXPECT_TRUE(browser->opened.empty());
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(GoogleOAuthTest, NoWebViewFails) {
    // Closes both ways to a window: no registered instance, and a null browser passed to the
    // client below.
    OAuthBrowser::setInstance(nullptr);
    GoogleOAuthClient c(config(), store, nullptr);
    EXPECT_EQ(signInError(c), "No web view is available for the Google sign-in");
}

}  // namespace
