#include "plugins/webview_plugin.h"

#include "engine/engine.h"
#include "platform/log.h"
#include "plugins/webview_windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QOpenGLContext>
#include <QVariantMap>

#include <memory>

// Exported by QtGui for the modules that share OpenGL resources (Qt WebEngine among them); not in its
// public headers.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace plugins {
namespace {

QString g_moduleDir;  // empty: beside the program

// WebEngine renders through a context shared with the application's. QApplication makes that context at
// its start when Qt::AA_ShareOpenGLContexts is set, which loads the OpenGL driver (a software one costs more
// than the rest of the program's start) for every run, although only a Google sign-in opens a web view.
// So the program leaves the attribute off and the context is made here, the way QApplication would have,
// before WebEngine first loads. Without OpenGL (no driver, some platforms) WebEngine draws in software.
void shareOpenGLContexts() {
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext;  // kept for the rest of the process, as QApplication keeps its own
    if (!context->create()) {
        delete context;
        return;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qt_gl_set_global_share_context(context);
}

// The windows of the web-view module, loaded on first use; none when the module is missing (a build
// without WebEngine) or does not load. The module stays loaded for the rest of the process.
WebViewWindows* windows(bool loadIfNeeded) {
    static std::unique_ptr<WebViewWindows> instance;
    static bool tried = false;
    if (instance || tried || !loadIfNeeded) return instance.get();
    tried = true;
    shareOpenGLContexts();
    const QString dir = g_moduleDir.isEmpty() ? QCoreApplication::applicationDirPath() : g_moduleDir;
    auto* library = new QLibrary(QDir(dir).filePath(QStringLiteral("corvane_webview")));
    auto factory = reinterpret_cast<WebViewFactory>(library->resolve(kWebViewFactorySymbol));
    if (!factory) {
        corvane::log::record("Corvane.webview", "The web-view module could not be loaded", corvane::log::kWarning,
                             library->errorString().toStdString());
        delete library;
        return nullptr;
    }
    instance.reset(factory());  // `library` is never unloaded: the windows' code lives in it
    return instance.get();
}

}  // namespace

void setWebViewModuleDir(const QString& dir) { g_moduleDir = dir; }

bool webViewModuleLoaded() { return windows(false) != nullptr; }

bool loadWebViewModule() { return windows(true) != nullptr; }

void webViewPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
    registrar->setMethodCallHandler(
        kWebViewChannel, [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            if (call.method == QLatin1String("clearSession")) {
                // Nothing to forget when no window was ever opened: the module is not loaded for this.
                if (auto* w = windows(false)) w->clearSession();
                result->success();
                return;
            }
            if (call.method != QLatin1String("openAuthWindow")) {
                result->notImplemented();
                return;
            }
            const QVariantMap args = call.arguments.toMap();
            const QUrl url(args.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
            const QString scheme = args.value(QStringLiteral("callbackScheme")).toString();
            if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
                scheme.isEmpty()) {
                result->error("Bad arguments", "Expected an http(s) address and a callback scheme");
                return;
            }
            WebViewWindows* w = windows(true);
            if (!w) {
                result->error("no-webview", "This build has no web view");
                return;
            }
            auto answer = std::shared_ptr<engine::MethodResult>(std::move(result));
            w->openAuthWindow(
                url, scheme, args.value(QStringLiteral("title"), QStringLiteral("Authenticate")).toString(),
                args.value(QStringLiteral("width"), 1280).toInt(), args.value(QStringLiteral("height"), 720).toInt(),
                args.value(QStringLiteral("titleBarHeight"), 40).toInt(),
                [answer](const QVariantMap& reply) { answer->success(reply); });
        });
}

}  // namespace plugins
