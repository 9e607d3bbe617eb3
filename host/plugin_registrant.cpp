#include "host/plugin_registrant.h"

#include "engine/engine.h"
#include "plugins/window_size_plugin.h"

namespace host {

void registerAllPlugins(engine::Engine* engine) {
    // Fixed order. Plug-ins join here as they are built: character-set conversion, web-view windows,
    // secure storage, URL launching, window size and title, bring to front. (The cloud clients are part
    // of the application module here and need no host plug-in.)
    plugins::windowSizePluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kWindowSizeRegistrar));
}

}  // namespace host
