#pragma once
// The UI engine (host side): loads the application module from the project folder, runs its entry
// points on the event loop, carries method calls to the host's plug-ins, renders the module's root view
// into its View widget and tells the host when a frame has been rendered.
//
//   engine::ViewController controller(1280, 720, engine::Project("data", args));
//   if (!controller.engine()) return false;                     // no module, no engine
//   registerPlugins(controller.engine());                       // by registrar name
//   controller.engine()->addNextFrameCallback([w] { w->show(); });
//   controller.forceRedraw();

#include "engine/engine_api.h"
#include "engine/project.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace engine {

class Engine;

// Loads the project's module on a thread of its own while the host goes on (linking it binds thousands of
// symbols); Engine::start() then finds it loaded, or waits for the load to end. Made before the
// application object, so a relative project folder is taken from the executable's folder here. Errors
// are left to Engine::start(), which reports them. Joins the thread when destroyed.
class ModulePreload {
public:
    explicit ModulePreload(const Project& project);

private:
    std::jthread thread_;
};

// The widget the engine renders into; the host makes it a child of its window.
class View : public QWidget {
public:
    explicit View(QWidget* parent = nullptr);
};

// What a plug-in gets at registration: its channels and the view (and through it the window).
class PluginRegistrar {
public:
    PluginRegistrar(Engine* engine, QString name) : engine_(engine), name_(std::move(name)) {}
    const QString& name() const { return name_; }
    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);
    QWidget* view() const;

private:
    Engine* engine_;
    QString name_;
};

class Engine : public QObject, public EngineApi {
public:
    explicit Engine(Project project, QObject* parent = nullptr);
    ~Engine() override;

    // Loads the module and schedules its entry points (registration, then main) on the event loop.
    // False, with lastError(), when the module cannot be loaded or lacks its main entry point.
    bool start();
    // The same for a module linked into the calling program (tests, benchmarks).
    bool startWith(RegisterEntry registerEntry, MainEntry mainEntry);
    const QString& lastError() const { return lastError_; }

    PluginRegistrar* registrarForPlugin(const QString& name);
    // Host-side handler of a channel; a later handler replaces an earlier one, nullptr removes it.
    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);

    void setView(View* view) { view_ = view; }
    View* view() const { return view_; }
    QWidget* rootWidget() const { return root_; }
    // Asks for a frame even when nothing changed (the host calls it once the first-frame callback is set).
    void forceRedraw() { scheduleFrame(); }
    // Reads the system's fonts again (fonts were installed or removed while the program runs) and lays
    // every widget's text out again with them.
    void reloadSystemFonts();
    int framesRendered() const { return frames_; }

    // EngineApi
    QStringList entrypointArguments() const override { return project_.entrypointArguments; }
    QString assetsPath() const override { return project_.assetsPath(); }
    void invokeMethod(const QString& channel, const MethodCall& call, ReplyCallback reply) override;
    void runApp(QWidget* root) override;
    QWidget* rootParent() const override;
    void scheduleFrame() override;
    void addNextFrameCallback(std::function<void()> fn) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void renderFrame();
    void framePainted();
    void watchWindow();

    Project project_;
    QString lastError_;
    void* module_ = nullptr;
    QPointer<View> view_;
    QPointer<QWidget> root_;
    std::map<QString, MethodCallHandler> handlers_;
    std::map<QString, std::unique_ptr<PluginRegistrar>> registrars_;
    std::vector<std::function<void()>> nextFrame_;
    QPointer<QWidget> watchedTop_;
    QPointer<QObject> watchedHandle_;
    bool framePostPending_ = false;
    bool framePending_ = false;
    int frames_ = 0;
};

// Owns the engine and its view, the way the host uses them. engine() is null when the engine could not
// be started (the view is then not made either).
class ViewController {
public:
    ViewController(int width, int height, Project project);
    // For a module linked into the program.
    ViewController(int width, int height, Project project, RegisterEntry registerEntry, MainEntry mainEntry);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    Engine* engine() const { return engine_.get(); }
    View* view() const { return view_; }
    void forceRedraw() {
        if (engine_) engine_->forceRedraw();
    }

private:
    void makeView(int width, int height);
    std::unique_ptr<Engine> engine_;
    QPointer<View> view_;
};

}  // namespace engine
