#pragma once
// Saves a grab of a widget into $CORVANE_SCREENS_DIR (default <build>/screens) so people can look at
// what the cashier sees.
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace testscreens {

inline QString screensDir() {
    QString dir = qEnvironmentVariable("CORVANE_SCREENS_DIR");
    if (dir.isEmpty()) dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../screens");
    QDir().mkpath(dir);
    return dir;
}

inline QString save(QWidget* w, const QString& name) {
    const QString path = QDir(screensDir()).absoluteFilePath(name + ".png");
    w->grab().save(path);
    return path;
}

}  // namespace testscreens
