// A minimal application module: records that its entry points ran, sets the window title through the
// window-size channel and shows a label as its root view.
#include "engine/binding.h"

#include <QLabel>

extern "C" void corvane_app_register(engine::EngineApi* api) {
    engine::Binding::install(api);
    qputenv("ENGINE_TEST_REGISTERED", "1");
}

extern "C" void corvane_app_main(engine::EngineApi* api) {
    engine::Binding::install(api);
    qputenv("ENGINE_TEST_ARGS", api->entrypointArguments().join('|').toUtf8());
    (void)engine::MethodChannel("corvane/window_size")
        .invokeMethod("setWindowTitle", QStringLiteral("Desde el módulo"));
    auto* label = new QLabel("hola");
    label->setObjectName("ModuleRoot");
    engine::Binding::runApp(label);
}
