#include "host/utils.h"

#ifdef _WIN32
#include "platform/win/desktop.h"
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

}  // namespace host
