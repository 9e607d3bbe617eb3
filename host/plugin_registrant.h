#pragma once

namespace engine {
class Engine;
}

namespace host {

// Registers the host's plug-ins on the engine, in their fixed order, each under its registrar name.
void registerAllPlugins(engine::Engine* engine);

}  // namespace host
