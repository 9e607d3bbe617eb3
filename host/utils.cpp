#include "host/utils.h"

namespace host {

QStringList commandLineArgumentsUtf8(int argc, char** argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
    return out;
}

}  // namespace host
