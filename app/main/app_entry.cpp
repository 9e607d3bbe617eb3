// The application module's entry points, called by the engine: the platform halves first, then main.

#include "engine/binding.h"
#include "main/main.h"

extern "C" void corvane_app_register(engine::EngineApi* api) {
    engine::Binding::install(api);
    registerPlatformHalves();
}

extern "C" void corvane_app_main(engine::EngineApi* api) {
    engine::Binding::install(api);
    // Runs on the engine's event loop; the task finishes once the root view is shown.
    (void)appMain();
}
