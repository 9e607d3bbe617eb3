#include "host/utils.h"

#ifdef _WIN32
#include "platform/win/desktop.h"
#else
#include <dlfcn.h>
#endif

namespace host {

QStringList commandLineArgumentsUtf8(int argc, char** argv) {
    QStringList out;
#ifdef _WIN32
    // The wide command line, not the ANSI argv: arguments outside the code page survive.
    (void)argc;
    (void)argv;
    for (const std::string& a : corvane::win::commandLineArgumentsUtf8()) out << QString::fromStdString(a);
#else
    for (int i = 1; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
#endif
    return out;
}

FontConfigurationPreload::FontConfigurationPreload() {
#ifndef _WIN32
    // Looked up rather than linked: fontconfig is there when Qt's platform code brought it in, and the
    // program needs nothing of it otherwise. Its initialisation is safe to race with Qt's.
    using Init = int (*)();
    if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        thread_ = std::jthread([init] { (void)init(); });
#endif
}

}  // namespace host
