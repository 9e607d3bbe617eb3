/*
 * Provides the browser shared by the Google sign-in and implements it over an engine method
 * channel. The shared object is created on first use or set from outside, both under one lock.
 * Opening the window waits for the redirect, while clearing the session does not wait.
 */
#include "features/auth/data/oauth_browser.h"

#include "engine/binding.h"

#include <QVariantMap>

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<OAuthBrowser> g_browser;
const char* kChannel = "corvane/webview";
const char* kNoWebView = "No web view is available for the Google sign-in";
}  // namespace

std::shared_ptr<OAuthBrowser> OAuthBrowser::instance() {
    std::lock_guard lock(g_mutex);
    // Without an engine API nothing is created and null is returned, so a later call can still
    // create the browser.
    if (!g_browser && engine::Binding::api()) g_browser = std::make_shared<ChannelOAuthBrowser>();
    return g_browser;
}

void OAuthBrowser::setInstance(std::shared_ptr<OAuthBrowser> browser) {
    std::lock_guard lock(g_mutex);
    g_browser = std::move(browser);
}

ChannelOAuthBrowser::ChannelOAuthBrowser()
    : invoke_([](QString method, QVariant arguments) {
          return engine::MethodChannel(QString::fromLatin1(kChannel)).invokeMethod(method, arguments);
      }) {}

QCoro::Task<std::optional<QUrl>> ChannelOAuthBrowser::authorize(QUrl url, QString callbackScheme) {
    QVariantMap args;
    args.insert(QStringLiteral("url"), url.toString(QUrl::FullyEncoded));
    args.insert(QStringLiteral("callbackScheme"), callbackScheme);
    args.insert(QStringLiteral("title"), QStringLiteral("Authenticate"));
    args.insert(QStringLiteral("width"), 1280);
    args.insert(QStringLiteral("height"), 720);
    args.insert(QStringLiteral("titleBarHeight"), 40);
    QVariant answer;
    try {
        answer = co_await invoke_(QStringLiteral("openAuthWindow"), QVariant(args));
    } catch (const std::exception&) {
        // No plug-in, no engine, or a build without a web engine.
        throw std::runtime_error(kNoWebView);
    }
    const QVariantMap map = answer.toMap();
    const QString redirect = map.value(QStringLiteral("redirect")).toString();
    // An answer without a redirect gives nullopt, which the Google sign-in reports as cancelled or
    // failed.
    if (!redirect.isEmpty()) co_return QUrl(redirect, QUrl::StrictMode);
    co_return std::nullopt;
}

void ChannelOAuthBrowser::clearSession() {
    // Nobody waits for the answer; the plug-in wipes the profile on its own.
    [](Invoke invoke) -> QCoro::Task<void> {
        // The invoker is a by-value parameter, so the coroutine has its own copy even if this
        // browser is destroyed before the answer.
        try {
            const QVariant noArguments{QVariantMap()};
            co_await invoke(QStringLiteral("clearSession"), noArguments);
        } catch (...) {}
    }(invoke_);
}
