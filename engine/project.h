#pragma once
// The engine project: the folder "data" (relative paths are taken from the executable's folder) holding
// the application module "app.so", its "assets" folder and the ICU data file "icudtl.dat", plus the
// arguments handed to the module's entry point.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

namespace engine {

struct Project {
    QString dataDir;  // as given ("data"); resolved against the executable's folder when relative
    QStringList entrypointArguments;

    explicit Project(QString dir = QStringLiteral("data"), QStringList args = {})
        : dataDir(std::move(dir)), entrypointArguments(std::move(args)) {}

    QString resolvedDataDir() const {
        if (QDir::isAbsolutePath(dataDir)) return QDir::cleanPath(dataDir);
        const QString base =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
        return QDir::cleanPath(base + '/' + dataDir);
    }
    QString modulePath() const { return resolvedDataDir() + QStringLiteral("/app.so"); }
    QString assetsPath() const { return resolvedDataDir() + QStringLiteral("/assets"); }
    QString icuDataPath() const { return resolvedDataDir() + QStringLiteral("/icudtl.dat"); }
};

}  // namespace engine
