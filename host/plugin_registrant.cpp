#include "host/plugin_registrant.h"

#include "engine/engine.h"
#include "plugins/secure_storage_plugin.h"
#include "plugins/webview_plugin.h"
#include "plugins/window_size_plugin.h"

namespace host {

void registerAllPlugins(engine::Engine* engine) {
    // Fixed order. Plug-ins join here as they are built: character-set conversion, web-view windows,
    // secure storage, URL launching, window size and title, bring to front. (The cloud clients are part
    // of the application module here and need no host plug-in.)
    plugins::webViewPluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kWebViewRegistrar));
    plugins::secureStoragePluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kSecureStorageRegistrar));
    plugins::windowSizePluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kWindowSizeRegistrar));
}

}  // namespace host
