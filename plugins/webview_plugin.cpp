#include "plugins/webview_plugin.h"

#include "engine/engine.h"

#include <QVariantMap>

#ifdef CORVANE_HAVE_WEBENGINE
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#endif

#include <functional>
#include <memory>

namespace plugins {

#ifdef CORVANE_HAVE_WEBENGINE
namespace {

// Hands the first navigation to the callback scheme to `onCallback` and stops it there.
class CallbackPage : public QWebEnginePage {
public:
    CallbackPage(QWebEngineProfile* profile, QString scheme, std::function<void(const QUrl&)> onCallback, QObject* parent)
        : QWebEnginePage(profile, parent), scheme_(std::move(scheme)), onCallback_(std::move(onCallback)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (url.scheme().compare(scheme_, Qt::CaseInsensitive) != 0) return true;
        if (auto cb = std::exchange(onCallback_, nullptr)) cb(url);
        return false;
    }

private:
    QString scheme_;
    std::function<void(const QUrl&)> onCallback_;
};

class AuthWindow : public QWidget {
public:
    std::function<void()> onClosedByUser;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (auto cb = std::exchange(onClosedByUser, nullptr)) cb();
        QWidget::closeEvent(e);
    }
};

struct WebViewState {
    QPointer<QWebEngineProfile> profile;   // off the record: nothing reaches the disk
    QPointer<AuthWindow> window;
    std::shared_ptr<engine::MethodResult> pending;

    QWebEngineProfile* ensureProfile() {
        if (!profile) profile = new QWebEngineProfile();  // no storage name: off the record
        return profile;
    }
    // Answers the waiting call (once) and closes the window.
    void finish(const QVariantMap& answer) {
        if (auto r = std::exchange(pending, nullptr)) r->success(answer);
        if (window) {
            window->onClosedByUser = nullptr;
            window->close();
            window->deleteLater();
            window = nullptr;
        }
    }
    void clear() {
        finish({{QStringLiteral("cancelled"), true}});
        if (profile) {
            profile->cookieStore()->deleteAllCookies();
            profile->clearHttpCache();
            profile->clearAllVisitedLinks();
            profile->deleteLater();
            profile = nullptr;
        }
    }
};

}  // namespace
#endif

void webViewPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
#ifdef CORVANE_HAVE_WEBENGINE
    auto state = std::make_shared<WebViewState>();
#endif
    registrar->setMethodCallHandler(kWebViewChannel, [=](const engine::MethodCall& call,
                                                         std::unique_ptr<engine::MethodResult> result) {
        if (call.method == QLatin1String("clearSession")) {
#ifdef CORVANE_HAVE_WEBENGINE
            state->clear();
#endif
            result->success();
            return;
        }
        if (call.method != QLatin1String("openAuthWindow")) {
            result->notImplemented();
            return;
        }
#ifndef CORVANE_HAVE_WEBENGINE
        result->error("no-webview", "This build has no web view");
#else
        const QVariantMap args = call.arguments.toMap();
        const QUrl url(args.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        const QString scheme = args.value(QStringLiteral("callbackScheme")).toString();
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
            scheme.isEmpty()) {
            result->error("Bad arguments", "Expected an http(s) address and a callback scheme");
            return;
        }
        state->finish({{QStringLiteral("cancelled"), true}});  // at most one sign-in window

        auto* window = new AuthWindow;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(args.value(QStringLiteral("title"), QStringLiteral("Authenticate")).toString());
        window->resize(args.value(QStringLiteral("width"), 1280).toInt(), args.value(QStringLiteral("height"), 720).toInt());
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* titleBar = new QLabel(window->windowTitle(), window);
        titleBar->setObjectName(QStringLiteral("authWindowTitleBar"));
        titleBar->setFixedHeight(args.value(QStringLiteral("titleBarHeight"), 40).toInt());
        titleBar->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(titleBar);
        auto* view = new QWebEngineView(window);
        std::weak_ptr<WebViewState> weak = state;
        view->setPage(new CallbackPage(
            state->ensureProfile(), scheme,
            [weak](const QUrl& redirect) {
                // Leave the page's navigation handler before the window goes away.
                QMetaObject::invokeMethod(
                    qApp,
                    [weak, redirect] {
                        if (auto s = weak.lock()) s->finish({{QStringLiteral("redirect"), redirect.toString(QUrl::FullyEncoded)}});
                    },
                    Qt::QueuedConnection);
            },
            view));
        layout->addWidget(view, 1);
        window->onClosedByUser = [weak] {
            if (auto s = weak.lock()) s->finish({{QStringLiteral("cancelled"), true}});
        };
        state->window = window;
        state->pending = std::shared_ptr<engine::MethodResult>(std::move(result));
        view->load(url);
        window->show();
#endif
    });
}

}  // namespace plugins
