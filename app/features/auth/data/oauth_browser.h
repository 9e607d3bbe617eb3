#pragma once
// The sign-in window of the Google sign-in: a web view that shows the consent pages and catches the
// redirect to the client's callback scheme. The host's web-view plug-in provides the real one (an
// off-the-record browser profile kept in memory); tests drive the flow with a scripted one.

#include <QString>
#include <QUrl>
#include <QVariant>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class OAuthBrowser {
public:
    virtual ~OAuthBrowser() = default;

    // Opens the sign-in window at `url` (closing one left open by an earlier attempt) and waits, without a
    // time limit, for the first navigation whose scheme is `callbackScheme`; that URL is the result and the
    // window closes. None when the user closed the window first. Throws std::runtime_error when the
    // machine has no web view.
    virtual QCoro::Task<std::optional<QUrl>> authorize(QUrl url, QString callbackScheme) = 0;

    // Forgets everything the sign-in window kept (cookies, storage, cache), so that the next person at the
    // counter meets Google's sign-in page, not the previous account.
    virtual void clearSession() = 0;

    // The browser the application uses: the one set with setInstance(), else the host's web-view plug-in
    // when the module runs in an engine, else none (the Google sign-in then fails as on a machine without
    // a web view).
    static std::shared_ptr<OAuthBrowser> instance();
    static void setInstance(std::shared_ptr<OAuthBrowser> browser);
};

// The sign-in window reached through the host's web-view plug-in (channel "corvane/webview"):
//   "openAuthWindow" {url, callbackScheme, title, width, height, titleBarHeight}
//        -> {"redirect": "<url>"} | {"cancelled": true}
//   "clearSession" {} -> null
// `invoke` sends one method call and awaits its answer; by default the engine's method channel.
class ChannelOAuthBrowser : public OAuthBrowser {
public:
    using Invoke = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;
    ChannelOAuthBrowser();
    explicit ChannelOAuthBrowser(Invoke invoke) : invoke_(std::move(invoke)) {}

    QCoro::Task<std::optional<QUrl>> authorize(QUrl url, QString callbackScheme) override;
    void clearSession() override;

private:
    Invoke invoke_;
};
