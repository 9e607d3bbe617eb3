// corvane-pos: the desktop program. Opens the main window, starts the engine on the application module
// in the folder "data" beside the program, and runs the event loop until the window closes.
//
// CORVANE_EXIT_AFTER_FIRST_FRAME=1 ends the program (exit code 0) right after the first frame the visible
// window has rendered (cold-start measurements).

#include "host/host_window.h"
#include "host/utils.h"

#include <QApplication>

namespace {
constexpr int kOriginX = 10, kOriginY = 10, kWidth = 1280, kHeight = 720;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the main window decides when the program ends

    engine::Project project(QStringLiteral("data"), host::commandLineArgumentsUtf8(argc, argv));
    host::HostWindow window(project);
    if (!window.createNativeWindow(QStringLiteral("Corvane POS"), QPoint(kOriginX, kOriginY), QSize(kWidth, kHeight)))
        return 1;
    window.setQuitWhenClosed(true);

    if (qEnvironmentVariable("CORVANE_EXIT_AFTER_FIRST_FRAME") == QLatin1String("1")) {
        // The window is shown by the first frame's callback; the frame after that is its first on screen.
        window.engine()->addNextFrameCallback([&window] {
            window.engine()->addNextFrameCallback([] { QCoreApplication::exit(0); });
            window.engine()->scheduleFrame();
        });
    }

    app.exec();
    window.destroyNativeWindow();
    return 0;
}
