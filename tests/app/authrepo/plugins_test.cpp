// The secure-storage and web-view plug-ins over the engine's channels, and the application's side of the
// sign-in window.
#include "engine/binding.h"
#include "engine/engine.h"
#include "features/auth/data/oauth_browser.h"
#include "platform/token_store.h"
#include "plugins/secure_storage_plugin.h"
#include "plugins/webview_plugin.h"
#include "support/event_loop.h"

#include <QLabel>
#include <QOpenGLContext>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Drives the secure-storage and web-view plug-ins through method channels on an in-process engine,
// then tests the channel-based sign-in browser against a scripted handler on that same engine. The
// fixture points the binding at its own engine, so a channel opened in a test reaches whatever
// handler that test put there. Plug-ins are registered by the tests and not by the fixture, so a
// channel has no answer until a test provides one. The token store and the browser are
// process-wide instances, set before each test and reset after it.
void inProcessMain(engine::EngineApi* api) {
    engine::Binding::install(api);
    api->runApp(new QLabel("root"));
}

class PluginTest : public ::testing::Test {
protected:
    engine::ViewController controller{100, 100, engine::Project("unused"), nullptr, inProcessMain};
    // Also handed to TokenStore::setInstance, so a test can look straight into the store to see
    // what the plug-in did with it.
    std::shared_ptr<corvane::MemoryTokenStore> store = std::make_shared<corvane::MemoryTokenStore>();

    void SetUp() override {
        corvane::TokenStore::setInstance(store);
        OAuthBrowser::setInstance(nullptr);
        engine::Binding::install(controller.engine());
    }
    // Runs before the members are destroyed, so the binding lets go of the engine while the
    // controller still exists.
    void TearDown() override {
        corvane::TokenStore::setInstance(nullptr);
        OAuthBrowser::setInstance(nullptr);
        engine::Binding::install(nullptr);
    }
    // Waits for the channel's answer and turns an exception into an invalid QVariant plus its text
    // in `error`. On success `error` is left as it was, so a string used again keeps its old text
    // until it is cleared.
    QVariant call(const QString& channel, const QString& method, const QVariant& args, std::string* error = nullptr) {
        try {
            return testsupport::await(engine::MethodChannel(channel).invokeMethod(method, args));
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return {};
        }
    }
};

TEST_F(PluginTest, SecureStorageRoundTrip) {
    plugins::secureStoragePluginRegisterWithRegistrar(
        controller.engine()->registrarForPlugin(plugins::kSecureStorageRegistrar));
    const QString ch = plugins::kSecureStorageChannel;
    const QVariantMap key{{"key", "oauth"}};
    // A key that was never written reads as an invalid value, not as an empty string.
    EXPECT_FALSE(call(ch, "read", key).isValid());
    EXPECT_FALSE(call(ch, "containsKey", key).toBool());
    call(ch, "write", QVariantMap{{"key", "oauth"}, {"value", "secret-json"}});
    EXPECT_EQ(store->read("oauth"), "secret-json");
    EXPECT_EQ(call(ch, "read", key).toString(), "secret-json");
    EXPECT_TRUE(call(ch, "containsKey", key).toBool());
    call(ch, "delete", key);
    EXPECT_FALSE(store->read("oauth"));

    std::string error;
    // The arguments hold a value but no key, so the plug-in answers with an error and the message
    // comes back through `error`.
    call(ch, "write", QVariantMap{{"value", "x"}}, &error);
    EXPECT_EQ(error, "PlatformException(Bad arguments, Expected a key)");
    call(ch, "wipeEverything", key, &error);
    EXPECT_EQ(error, "No implementation found for method wipeEverything on channel corvane/secure_storage");
}

TEST_F(PluginTest, WebViewRefusesBadAddressesAndClearsSession) {
    plugins::setWebViewModuleDir(CORVANE_TEST_BIN_DIR);
    plugins::webViewPluginRegisterWithRegistrar(controller.engine()->registrarForPlugin(plugins::kWebViewRegistrar));
    std::string error;
    call(plugins::kWebViewChannel, "openAuthWindow",
         QVariantMap{{"url", "file:///etc/passwd"}, {"callbackScheme", "com.example"}}, &error);
    EXPECT_EQ(error, "PlatformException(Bad arguments, Expected an http(s) address and a callback scheme)");
    // call() writes `error` only on failure; without this the refusal's text would still be there
    // and fail the next check.
    error.clear();
    call(plugins::kWebViewChannel, "clearSession", QVariantMap{}, &error);
    EXPECT_EQ(error, "");
    // Neither a refused address nor forgetting a session that never existed starts the web engine.
    EXPECT_FALSE(plugins::webViewModuleLoaded());
#ifdef CORVANE_HAVE_WEBENGINE
    // The module the sign-in window needs is there and loads. The OpenGL context WebEngine shares is made
    // only then (where OpenGL is available), never by the program's start.
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    // Finds out whether this machine can make an OpenGL context, so the checks below hold either
    // way: with `openGL` false, the module must still load but no shared context may appear.
    const bool openGL = QOpenGLContext().create();
    EXPECT_TRUE(plugins::loadWebViewModule());
    EXPECT_TRUE(plugins::webViewModuleLoaded());
    EXPECT_EQ(QOpenGLContext::globalShareContext() != nullptr, openGL);
    EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts), openGL);
#endif
}

// A stand-in for the host's web-view plug-in: records the call and answers as scripted.
class FakeWebView {
public:
    QVariantMap lastArgs;
    int clears = 0;
    QVariant answer;
    // The handler captures `this`, so the object has to outlive every call made on the channel.
    void install(engine::Engine* e) {
        e->setMethodCallHandler(plugins::kWebViewChannel,
                                [this](const engine::MethodCall& c, std::unique_ptr<engine::MethodResult> r) {
                                    // Returns before `lastArgs` is set, so forgetting the session
                                    // leaves the arguments of the last sign-in in place.
                                    if (c.method == "clearSession") {
                                        ++clears;
                                        r->success();
                                        return;
                                    }
                                    lastArgs = c.arguments.toMap();
                                    r->success(answer);
                                });
    }
};

TEST_F(PluginTest, ChannelBrowserAsksTheHostAndReadsItsAnswer) {
    FakeWebView host;
    host.install(controller.engine());
    auto browser = OAuthBrowser::instance();  // the engine is running: the channel browser
    ASSERT_TRUE(browser);

    host.answer = QVariantMap{{"redirect", "com.example.app:/oauthredirect?code=c1&state=s1"}};
    const auto redirect = testsupport::await(
        browser->authorize(QUrl("https://accounts.example/o/oauth2/v2/auth?x=1"), "com.example.app"));
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->scheme(), "com.example.app");
    EXPECT_EQ(QUrlQuery(*redirect).queryItemValue("code"), "c1");
    EXPECT_EQ(host.lastArgs.value("url").toString(), "https://accounts.example/o/oauth2/v2/auth?x=1");
    EXPECT_EQ(host.lastArgs.value("callbackScheme").toString(), "com.example.app");
    EXPECT_EQ(host.lastArgs.value("title").toString(), "Authenticate");
    EXPECT_EQ(host.lastArgs.value("width").toInt(), 1280);
    EXPECT_EQ(host.lastArgs.value("height").toInt(), 720);
    EXPECT_EQ(host.lastArgs.value("titleBarHeight").toInt(), 40);

    // Closing the window is an ordinary outcome: authorize() gives an empty optional and does not
    // throw.
    host.answer = QVariantMap{{"cancelled", true}};
    EXPECT_FALSE(testsupport::await(browser->authorize(QUrl("https://accounts.example/auth"), "com.example.app")));

    // There is nothing to await here, so the event loop is run until the handler has counted the
    // call.
    browser->clearSession();
    EXPECT_TRUE(testsupport::spinUntil([&] { return host.clears == 1; }));
}

TEST_F(PluginTest, NoWebViewPluginMeansNoWebView) {
    ChannelOAuthBrowser browser;  // nothing answers the channel
    try {
        testsupport::await(browser.authorize(QUrl("https://accounts.example/auth"), "com.example.app"));
        // Reached only when authorize() returns normally; without a handler on the channel it has
        // to throw.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No web view is available for the Google sign-in");
    }
}

}  // namespace
