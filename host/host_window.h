#pragma once
// The main window: starts the engine on the project when created, registers the plug-ins, shows the
// engine's view as its content and becomes visible with the first rendered frame. Fonts installed or
// removed while it runs reach the engine.

#include "engine/engine.h"
#include "host/base_window.h"

#include <memory>

namespace host {
class SystemFontsWatch;
}

namespace host {

class HostWindow : public BaseWindow {
public:
    explicit HostWindow(engine::Project project);
    ~HostWindow() override;

    engine::Engine* engine() const { return controller_ ? controller_->engine() : nullptr; }

protected:
    bool onWindowCreated() override;
    void onWindowDestroyed() override;
    // WM_FONTCHANGE: the engine reads the system's fonts again; then the base window's handling.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void reloadSystemFonts();

    engine::Project project_;
    std::unique_ptr<engine::ViewController> controller_;
    SystemFontsWatch* fonts_ = nullptr;
};

}  // namespace host
