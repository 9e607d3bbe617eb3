#pragma once
// Web-view windows: the Google sign-in's consent window. The window shows the authorization page in a
// browser profile that is off the record (cookies and storage live in memory only) and catches the first
// navigation to the client's callback scheme.
//
//   "openAuthWindow" {"url", "callbackScheme", "title", "width", "height", "titleBarHeight"}
//        -> {"redirect": "<url>"} once the callback is reached (the window closes),
//           {"cancelled": true} when the user closes the window first;
//        error "no-webview" when the web-view module (built only where Qt WebEngine is) cannot be loaded. A window
//        still open from an earlier call is closed first (its call answers "cancelled").
//   "clearSession" {} -> null: closes the window and forgets the profile's cookies, storage and cache.

class QString;

namespace engine {
class PluginRegistrar;
}

namespace plugins {

inline constexpr const char* kWebViewChannel = "corvane/webview";
inline constexpr const char* kWebViewRegistrar = "WebViewWindowPlugin";

void webViewPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

// Where the web-view module is looked for (default: the program's folder); tests point it at the build's.
void setWebViewModuleDir(const QString& dir);
// True once the module is loaded (a sign-in window opened, or loadWebViewModule()).
bool webViewModuleLoaded();
// Loads the module now; false when it is missing or does not load.
bool loadWebViewModule();

}  // namespace plugins
