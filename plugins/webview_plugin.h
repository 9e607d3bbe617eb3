#pragma once
// Web-view windows: the Google sign-in's consent window. The window shows the authorization page in a
// browser profile that is off the record (cookies and storage live in memory only) and catches the first
// navigation to the client's callback scheme.
//
//   "openAuthWindow" {"url", "callbackScheme", "title", "width", "height", "titleBarHeight"}
//        -> {"redirect": "<url>"} once the callback is reached (the window closes),
//           {"cancelled": true} when the user closes the window first;
//        error "no-webview" on a build without a web engine. A window still open from an earlier call is
//        closed first (its call answers "cancelled").
//   "clearSession" {} -> null: closes the window and forgets the profile's cookies, storage and cache.

namespace engine {
class PluginRegistrar;
}

namespace plugins {

inline constexpr const char* kWebViewChannel = "corvane/webview";
inline constexpr const char* kWebViewRegistrar = "WebViewWindowPlugin";

void webViewPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

}  // namespace plugins
