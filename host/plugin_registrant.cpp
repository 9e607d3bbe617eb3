#include "host/plugin_registrant.h"

#include "engine/engine.h"
#include "plugins/charset_converter_plugin.h"
#include "plugins/secure_storage_plugin.h"
#include "plugins/webview_plugin.h"
#include "plugins/window_size_plugin.h"
#include "plugins/window_to_front_plugin.h"

namespace host {

void registerAllPlugins(engine::Engine* engine) {
    // Fixed order: character-set conversion, web-view windows, secure storage, URL launching, window size
    // and title, bring to front. (The cloud clients are part of the application module here and need no
    // host plug-in; URL launching joins here when it is built.)
    plugins::charsetConverterPluginRegisterWithRegistrar(
        engine->registrarForPlugin(plugins::kCharsetConverterRegistrar));
    plugins::webViewPluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kWebViewRegistrar));
    plugins::secureStoragePluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kSecureStorageRegistrar));
    plugins::windowSizePluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kWindowSizeRegistrar));
    plugins::windowToFrontPluginRegisterWithRegistrar(engine->registrarForPlugin(plugins::kWindowToFrontRegistrar));
}

}  // namespace host
