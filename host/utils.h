#pragma once

#include <QStringList>

namespace host {

// The command-line arguments without the program name, as UTF-8 texts (Qt decodes them from the
// locale's encoding; an argument that does not decode keeps Qt's replacement characters).
QStringList commandLineArgumentsUtf8(int argc, char** argv);

}  // namespace host
