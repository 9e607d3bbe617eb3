#pragma once
// Bring to front: restores the window that holds the engine's view when minimised, raises it and asks for
// the keyboard (the system may only flag the window when another program is in front).
//
//   "activate" -> null   (error "No window" when the view is not in a window)

namespace engine {
class PluginRegistrar;
}

namespace plugins {

inline constexpr const char* kWindowToFrontChannel = "corvane/window_to_front";
inline constexpr const char* kWindowToFrontRegistrar = "WindowToFrontPlugin";

void windowToFrontPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

}  // namespace plugins
