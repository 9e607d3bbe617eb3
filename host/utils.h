#pragma once

#include <QStringList>

#include <thread>

namespace host {

// The command-line arguments without the program name, as UTF-8 texts (Qt decodes them from the
// locale's encoding; an argument that does not decode keeps Qt's replacement characters).
QStringList commandLineArgumentsUtf8(int argc, char** argv);

// Reads the system's font configuration on a worker thread while Qt starts, where Qt takes its fonts from
// fontconfig: the first text the window lays out would otherwise wait for it on the UI thread, and Qt's
// own call then finds it read. Joins the thread when destroyed.
class FontConfigurationPreload {
public:
    FontConfigurationPreload();

private:
    std::jthread thread_;
};

}  // namespace host
