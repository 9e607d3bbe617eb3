#pragma once
// Tells when fonts are installed in or removed from the system while the program runs, so that the host
// has the engine read them again. On Windows the window's WM_FONTCHANGE tells (HostWindow::nativeEvent);
// elsewhere the font folders are watched, and a burst of changes (a package installing many files) is
// told once, after it has settled.

#include <QObject>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace host {

class SystemFontsWatch : public QObject {
public:
    explicit SystemFontsWatch(std::function<void()> changed, QObject* parent = nullptr);

private:
    std::function<void()> changed_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
};

}  // namespace host
