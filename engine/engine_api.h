#pragma once
// What the application module sees of the engine. The module is a separate shared object with its own
// copy of our static libraries, so it talks to the engine only through this interface of virtual
// functions (no shared globals, no signals across the boundary).
//
// Entry points the module exports (see app/main/app_entry.cpp):
//   extern "C" void corvane_app_register(engine::EngineApi*);   // the platform halves, before main
//   extern "C" void corvane_app_main(engine::EngineApi*);       // the module's main

#include "engine/channels.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace engine {

inline constexpr const char* kRegisterSymbol = "corvane_app_register";
inline constexpr const char* kMainSymbol = "corvane_app_main";

class EngineApi {
public:
    virtual ~EngineApi() = default;

    virtual QStringList entrypointArguments() const = 0;
    virtual QString assetsPath() const = 0;

    // Calls a host-side handler of `channel`; `reply` gets its answer ("not implemented" when nothing
    // handles the channel) on a later turn of the event loop.
    virtual void invokeMethod(const QString& channel, const MethodCall& call, ReplyCallback reply) = 0;

    // Makes `root` the content of the engine's view (the engine takes ownership) and asks for a frame.
    virtual void runApp(QWidget* root) = 0;
    // The widget runApp puts the root in. A root made with it as its parent is built in place: a finished
    // tree that changes parent has the whole style sheet resolved again for every widget in it.
    virtual QWidget* rootParent() const = 0;
    virtual void scheduleFrame() = 0;
    // Runs once after the next rendered frame.
    virtual void addNextFrameCallback(std::function<void()> fn) = 0;
};

using RegisterEntry = void (*)(EngineApi*);
using MainEntry = void (*)(EngineApi*);

}  // namespace engine
