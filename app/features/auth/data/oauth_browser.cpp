#include "features/auth/data/oauth_browser.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<OAuthBrowser> g_browser;
}  // namespace

std::shared_ptr<OAuthBrowser> OAuthBrowser::instance() {
    std::lock_guard lock(g_mutex);
    return g_browser;
}

void OAuthBrowser::setInstance(std::shared_ptr<OAuthBrowser> browser) {
    std::lock_guard lock(g_mutex);
    g_browser = std::move(browser);
}

QCoro::Task<std::optional<QUrl>> ChannelOAuthBrowser::authorize(QUrl url, QString callbackScheme) {
    nlohmann::json args = {{"url", url.toString(QUrl::FullyEncoded).toStdString()},
                           {"callbackScheme", callbackScheme.toStdString()},
                           {"title", "Authenticate"},
                           {"width", 1280},
                           {"height", 720},
                           {"titleBarHeight", 40}};
    const nlohmann::json answer = co_await invoke_(QStringLiteral("openAuthWindow"), std::move(args));
    if (answer.is_object() && answer.contains("redirect") && answer["redirect"].is_string())
        co_return QUrl(QString::fromStdString(answer["redirect"].get<std::string>()), QUrl::StrictMode);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
        throw std::runtime_error(answer["error"].get<std::string>());
    co_return std::nullopt;
}

void ChannelOAuthBrowser::clearSession() {
    // Fire and forget: the plug-in wipes its profile on its own thread of control.
    [](Invoke invoke) -> QCoro::Task<void> {
        try {
            co_await invoke(QStringLiteral("clearSession"), nlohmann::json::object());
        } catch (...) {
        }
    }(invoke_);
}
