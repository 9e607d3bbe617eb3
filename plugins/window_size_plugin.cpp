/*
 * Answers calls on the window-size channel by going from the engine's view to its top-level window
 * at each call, so the title lands on whichever window holds the view then; the captured QPointer
 * turns null if the view is destroyed.
 */
#include "plugins/window_size_plugin.h"

#include "engine/engine.h"

#include <QPointer>
#include <QWidget>

namespace plugins {

void windowSizePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
    QPointer<QWidget> view = registrar->view();
    registrar->setMethodCallHandler(
        kWindowSizeChannel, [view](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            if (call.method == QLatin1String("setWindowTitle")) {
                // A number passes too, since canConvert asks whether a conversion exists.
                if (!call.arguments.canConvert<QString>()) {
                    result->error("Bad arguments", "Expected a title text");
                    return;
                }
                if (!view) {
                    result->error("No window", "The view is not in a window");
                    return;
                }
                view->window()->setWindowTitle(call.arguments.toString());
                result->success();
                return;
            }
            result->notImplemented();
        });
}

}  // namespace plugins
