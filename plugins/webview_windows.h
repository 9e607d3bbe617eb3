#pragma once
// The web-view windows as the web-view plug-in drives them. The implementation links Qt WebEngine and
// lives in its own shared object (plugins/webengine, built as corvane_webview beside the program), which
// the plug-in loads only when a sign-in window first opens: programs that never open one do not pay for
// starting WebEngine.

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace plugins {

class WebViewWindows {
public:
    virtual ~WebViewWindows() = default;

    // Opens the consent window on `url` (closing an earlier one, which answers "cancelled") and calls
    // `done` once: {"redirect": "<url>"} at the first navigation to `callbackScheme`, {"cancelled": true}
    // when the user closes the window first.
    virtual void openAuthWindow(const QUrl& url, const QString& callbackScheme, const QString& title, int width,
                                int height, int titleBarHeight, std::function<void(const QVariantMap&)> done) = 0;
    // Closes the window and forgets the off-the-record profile's cookies, storage and cache.
    virtual void clearSession() = 0;
};

// The symbol the module exports: makes the (single) set of windows, owned by the caller.
inline constexpr const char* kWebViewFactorySymbol = "corvane_webview_create";
using WebViewFactory = WebViewWindows* (*)();

}  // namespace plugins
