/*
 * Turns an asset name into an absolute path by trying a few root folders in order and taking the
 * first that holds such a file.
 */
#include "common/assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace appassets {

QString path(const QString& name) {
    if (name.contains("..")) return {};
    QStringList roots;
    const QString configured = qEnvironmentVariable("CORVANE_PROJECT_DIR");
    // Listed first, so a configured folder wins over the data beside the program.
    if (!configured.isEmpty()) roots << configured;
    const QString appDir = QCoreApplication::applicationDirPath();
    roots << appDir + "/data"          // bin/corvane-pos beside bin/data
          << appDir + "/../bin/data";  // test programs in the build tree
    for (const QString& root : roots) {
        const QFileInfo f(QDir(root).filePath(name));
        if (f.isFile()) return f.absoluteFilePath();
    }
    return {};
}

}  // namespace appassets
