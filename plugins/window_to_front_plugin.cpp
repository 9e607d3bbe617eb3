/*
 * Handles "activate" on the top-level window around the engine's view: it is restored, shown,
 * raised and activated, and on Windows a native request follows. The handler holds the view
 * through a QPointer, so a call after the view's destruction is answered with an error instead of
 * reaching a dead widget.
 */
#include "plugins/window_to_front_plugin.h"

#include "engine/engine.h"

#include <QPointer>
#include <QWidget>

#ifdef _WIN32
#include "platform/win/desktop.h"
#endif

namespace plugins {

void windowToFrontPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
    QPointer<QWidget> view = registrar->view();
    registrar->setMethodCallHandler(
        kWindowToFrontChannel, [view](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            if (call.method != QLatin1String("activate")) {
                result->notImplemented();
                return;
            }
            if (!view) {
                result->error("No window", "The view is not in a window");
                return;
            }
            QWidget* window = view->window();
            // Only the minimised bit is cleared, so a maximised window comes back maximised.
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
#ifdef _WIN32
            // Qt's activation alone is refused by Windows' foreground rules more often.
            corvane::win::bringToFront(reinterpret_cast<void*>(window->winId()));
#endif
            result->success();
        });
}

}  // namespace plugins
