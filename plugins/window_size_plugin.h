#pragma once
// Window size and title: answers the module's calls on the window-size channel for the window that holds
// the engine's view.
//
//   "setWindowTitle" (argument: the title text) -> sets the window title; null answer.

namespace engine {
class PluginRegistrar;
}

namespace plugins {

inline constexpr const char* kWindowSizeChannel = "corvane/window_size";
inline constexpr const char* kWindowSizeRegistrar = "WindowSizePlugin";

void windowSizePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

}  // namespace plugins
