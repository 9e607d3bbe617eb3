/*
 * Turns changes in the font folders into one delayed call of the callback; on Windows the
 * constructor only stores the callback.
 */
#include "host/system_fonts_watch.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>

namespace host {

SystemFontsWatch::SystemFontsWatch(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
#ifndef _WIN32
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(1000);
    connect(settle_, &QTimer::timeout, this, [this] {
        if (changed_) changed_();
    });
    watcher_ = new QFileSystemWatcher(this);
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    folders << QStringLiteral("/usr/share/fonts") << QStringLiteral("/usr/local/share/fonts");
    for (const QString& folder : folders)
        if (QDir(folder).exists() && !watcher_->directories().contains(folder)) watcher_->addPath(folder);
    // Starting a running timer begins its second again: changes at 0, 400 and 900 ms give one call
    // at about 1900 ms.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
#endif
}

}  // namespace host
