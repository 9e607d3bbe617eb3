/*
 * Both ways of saving end in one PNG write, which looks the folder up anew each time, so a changed
 * environment variable counts from the next save.
 */
#include "support/screens.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

QString screensDir() {
    QString dir = qEnvironmentVariable("CORVANE_SCREENS_DIR");
    // A variable that is set but empty counts as unset.
    if (dir.isEmpty()) dir = QStringLiteral(CORVANE_DEFAULT_SCREENS_DIR);
    QDir().mkpath(dir);
    return dir;
}

bool saveScreen(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    return saveScreen(widget->grab(), name);
}

bool saveScreen(const QPixmap& picture, const QString& name) {
    return picture.save(QDir(screensDir()).filePath(name + ".png"));
}

}  // namespace testsupport
