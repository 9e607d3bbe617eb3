#include "engine/engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <dlfcn.h>

namespace engine {

View::View(QWidget* parent) : QWidget(parent) {
    setObjectName("EngineView");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
}

void PluginRegistrar::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    engine_->setMethodCallHandler(channel, std::move(handler));
}

QWidget* PluginRegistrar::view() const { return engine_->view(); }

ModulePreload::ModulePreload(const Project& project) {
    QString dir = project.dataDir;
    if (QDir::isRelativePath(dir))
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2) + '/' + dir;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(dir + QStringLiteral("/app.so")));
    // The handle is never closed: the engine keeps the module loaded for the rest of the process anyway.
    thread_ = std::jthread([path] { (void)dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL); });
}

Engine::Engine(Project project, QObject* parent) : QObject(parent), project_(std::move(project)) {}

Engine::~Engine() {
    // The module's views go before the engine; the module itself stays mapped until the process ends,
    // since objects it made (static data, queued calls) may still refer to its code.
    if (root_) delete root_.data();
}

bool Engine::start() {
    const QString path = project_.modulePath();
    if (!QFileInfo::exists(path)) {
        lastError_ = QStringLiteral("application module not found: ") + path;
        return false;
    }
    module_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        lastError_ = QStringLiteral("cannot load the application module: ") + QString::fromLocal8Bit(dlerror());
        return false;
    }
    auto mainEntry = reinterpret_cast<MainEntry>(dlsym(module_, kMainSymbol));
    auto registerEntry = reinterpret_cast<RegisterEntry>(dlsym(module_, kRegisterSymbol));
    if (!mainEntry) {
        lastError_ = QStringLiteral("the application module has no entry point ") + kMainSymbol;
        return false;
    }
    return startWith(registerEntry, mainEntry);
}

bool Engine::startWith(RegisterEntry registerEntry, MainEntry mainEntry) {
    if (!mainEntry) {
        lastError_ = QStringLiteral("no entry point");
        return false;
    }
    // The entry points run on the event loop, after the host has registered its plug-ins.
    QTimer::singleShot(0, this, [this, registerEntry, mainEntry] {
        if (registerEntry) registerEntry(this);
        mainEntry(this);
    });
    return true;
}

PluginRegistrar* Engine::registrarForPlugin(const QString& name) {
    auto& r = registrars_[name];
    if (!r) r = std::make_unique<PluginRegistrar>(this, name);
    return r.get();
}

void Engine::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    if (handler)
        handlers_[channel] = std::move(handler);
    else
        handlers_.erase(channel);
}

void Engine::invokeMethod(const QString& channel, const MethodCall& call, ReplyCallback reply) {
    QPointer<Engine> self(this);
    auto deliver = [self, reply](const MethodReply& r) {
        if (!self || !reply) return;
        QMetaObject::invokeMethod(
            self.data(), [reply, r] { reply(r); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        this,
        [this, channel, call, deliver] {
            auto it = handlers_.find(channel);
            if (it == handlers_.end()) {
                deliver(MethodReply{});
                return;
            }
            MethodCallHandler handler = it->second;  // the handler may replace itself
            handler(call, std::make_unique<MethodResult>(deliver));
        },
        Qt::QueuedConnection);
}

void Engine::runApp(QWidget* root) {
    if (root_ && root_ != root) delete root_.data();
    root_ = root;
    if (view_ && root) {
        view_->layout()->addWidget(root);
        root->show();
    }
    scheduleFrame();
}

QWidget* Engine::rootParent() const { return view_; }

void Engine::reloadSystemFonts() {
    // Qt reads the system's font list once and keeps it, and its public interface drops that list (to
    // read it again on next use, with its caches of glyphs and fallbacks) only when application fonts are
    // removed, and only when it holds some. The program adds no fonts of its own; a registration Qt
    // refuses still leaves an empty place in its list, so removing all of them then drops the database.
    QFontDatabase::addApplicationFontFromData(QByteArray("reload"));
    QFontDatabase::removeAllApplicationFonts();
    // Texts already laid out keep their old shapes until their widgets hear that the fonts changed.
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        QEvent changed(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(w, &changed);
        w->updateGeometry();
        w->update();
    }
    scheduleFrame();
}

void Engine::scheduleFrame() {
    if (framePending_) return;
    framePending_ = true;
    QTimer::singleShot(0, this, [this] {
        framePending_ = false;
        renderFrame();
    });
}

void Engine::renderFrame() {
    // Nothing to draw before the module has given its root view: the first frame is never blank.
    if (!view_ || !root_) return;
    // Watched while still hidden too: the paint a window gets when it is first shown is a frame.
    watchWindow();
    if (view_->isVisible()) {
        view_->update();  // the window's next repaint is the frame
    } else {
        // A hidden view's frame is its tree made ready to draw: styled, sized and laid out at the view's size.
        // The window's own first paint draws it once shown; drawing the whole view here too would be thrown
        // away. Grabbing its first pixel makes Qt deliver the pending size events and style the tree. (A
        // grab, not QWidget::render: render keeps Qt's record of which children cover their parent as the
        // hidden tree had it, and the shown window then leaves children made since unpainted.)
        (void)view_->grab(QRect(0, 0, 1, 1));
        framePainted();
    }
}

void Engine::watchWindow() {
    QWidget* top = view_->window();
    if (top != watchedTop_) {
        if (watchedTop_) watchedTop_->removeEventFilter(this);
        watchedTop_ = top;
        top->installEventFilter(this);
    }
    QWindow* handle = top->windowHandle();
    if (handle && handle != watchedHandle_) {
        if (watchedHandle_) watchedHandle_->removeEventFilter(this);
        watchedHandle_ = handle;
        handle->installEventFilter(this);
    }
}

bool Engine::eventFilter(QObject* watched, QEvent* e) {
    // A shown window draws on expose and on update requests; the frame is done once that event is handled.
    if ((watched == watchedTop_ || watched == watchedHandle_) &&
        (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Expose)) {
        if (!framePostPending_) {
            framePostPending_ = true;
            QTimer::singleShot(0, this, [this] {
                framePostPending_ = false;
                if (view_ && view_->isVisible()) framePainted();
            });
        }
    }
    return QObject::eventFilter(watched, e);
}

void Engine::framePainted() {
    if (!root_) return;
    ++frames_;
    // Never inside a paint: a shown window's frame is marked once its paint event has been handled.
    // Callbacks that ask for the next frame, or add callbacks for it, do so on a list of their own.
    auto callbacks = std::move(nextFrame_);
    nextFrame_.clear();
    for (auto& fn : callbacks) fn();
}

void Engine::addNextFrameCallback(std::function<void()> fn) { nextFrame_.push_back(std::move(fn)); }

ViewController::ViewController(int width, int height, Project project)
    : engine_(std::make_unique<Engine>(std::move(project))) {
    if (!engine_->start()) {
        std::fprintf(stderr, "%s\n", engine_->lastError().toLocal8Bit().constData());
        engine_.reset();
        return;
    }
    makeView(width, height);
}

ViewController::ViewController(int width, int height, Project project, RegisterEntry registerEntry, MainEntry mainEntry)
    : engine_(std::make_unique<Engine>(std::move(project))) {
    if (!engine_->startWith(registerEntry, mainEntry)) {
        engine_.reset();
        return;
    }
    makeView(width, height);
}

void ViewController::makeView(int width, int height) {
    view_ = new View;
    view_->resize(width, height);
    engine_->setView(view_);
}

ViewController::~ViewController() {
    // The view (and with it the module's root view) goes first, then the engine.
    if (engine_) engine_->setView(nullptr);
    delete view_.data();
    engine_.reset();
}

}  // namespace engine
