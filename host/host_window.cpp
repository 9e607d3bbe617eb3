#include "host/host_window.h"

#include "host/plugin_registrant.h"
#include "host/system_fonts_watch.h"

#ifdef _WIN32
#include "platform/win/desktop.h"
#endif

namespace host {

HostWindow::HostWindow(engine::Project project) : project_(std::move(project)) {}

HostWindow::~HostWindow() { controller_.reset(); }

bool HostWindow::onWindowCreated() {
    if (!BaseWindow::onWindowCreated()) return false;
    const QRect frame = clientArea();
    controller_.reset();
    controller_ = std::make_unique<engine::ViewController>(frame.width(), frame.height(), project_);
    if (!controller_->engine() || !controller_->view()) return false;
    registerAllPlugins(controller_->engine());
    attachContent(controller_->view());
    // Visible with the first rendered frame, never blank.
    controller_->engine()->addNextFrameCallback([this] { showNormalWindow(); });
    // A frame even when the first one came before the callback was set.
    controller_->forceRedraw();
    if (!fonts_) fonts_ = new SystemFontsWatch([this] { reloadSystemFonts(); }, this);
    return true;
}

void HostWindow::reloadSystemFonts() {
    if (controller_ && controller_->engine()) controller_->engine()->reloadSystemFonts();
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef _WIN32
    if (eventType == "windows_generic_MSG" && corvane::win::isFontChangeMessage(message)) reloadSystemFonts();
#endif
    return BaseWindow::nativeEvent(eventType, message, result);
}

void HostWindow::onWindowDestroyed() {
    if (!controller_) return;
    auto gone = std::move(controller_);  // cleared first, then destroyed (the engine shuts down)
    gone.reset();
}

}  // namespace host
