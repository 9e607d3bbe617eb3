// corvane-pos: the desktop program. Opens the main window, starts the engine on the application module
// in the folder "data" beside the program, and runs the event loop until the window closes (exit code 0;
// 1 when the window cannot be made).
//
// CORVANE_EXIT_AFTER_FIRST_FRAME=1 ends the program (exit code 0) right after the first frame the visible
// window has rendered (cold-start measurements).

#include "host/host_window.h"
#include "host/utils.h"
#include "platform/app_version.h"

#include <QApplication>

#ifdef _WIN32
#include "platform/win/desktop.h"
#endif

namespace {
constexpr int kOriginX = 10, kOriginY = 10, kWidth = 1280, kHeight = 720;
}

int main(int argc, char** argv) {
#ifdef _WIN32
    // Diagnostics go to the parent's console, or to a console of our own under a debugger; COM for the
    // UI thread before anything else uses it.
    corvane::win::attachConsole();
    corvane::win::initializeCom();
#endif
    // The module loads while Qt makes the application and the window, instead of after them.
    engine::ModulePreload preload(engine::Project(QStringLiteral("data")));
    host::FontConfigurationPreload fonts;
    // No Qt::AA_ShareOpenGLContexts here: it would load the OpenGL driver at start. The web-view plug-in
    // makes the shared context when it first loads WebEngine.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the main window decides when the program ends
    QApplication::setApplicationVersion(QString::fromUtf8(corvane::builtProductVersion()));

    engine::Project project(QStringLiteral("data"), host::commandLineArgumentsUtf8(argc, argv));
    auto window = std::make_unique<host::HostWindow>(project);
    if (!window->createNativeWindow(QStringLiteral("Corvane POS"), QPoint(kOriginX, kOriginY), QSize(kWidth, kHeight)))
        return 1;  // COM stays initialised: the process ends here
    window->setQuitWhenClosed(true);

    if (qEnvironmentVariable("CORVANE_EXIT_AFTER_FIRST_FRAME") == QLatin1String("1")) {
        // The window is shown by the first frame's callback; the paint it gets once shown is its first frame
        // on screen.
        host::HostWindow* w = window.get();
        w->engine()->addNextFrameCallback([w] {
            // Closed as by its user, so that what the window had still to draw is dropped.
            w->engine()->addNextFrameCallback([w] { w->close(); });
        });
    }

    app.exec();
    window->destroyNativeWindow();
#ifdef _WIN32
    corvane::win::uninitializeCom();
#endif
    window.reset();
    return 0;
}
