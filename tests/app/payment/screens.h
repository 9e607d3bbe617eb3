#pragma once
// Where widget tests keep their grabs: $CORVANE_SCREENS_DIR, else <build>/screens.

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>

namespace testscreens {

inline QString dir() {
    QString d = qEnvironmentVariable("CORVANE_SCREENS_DIR");
    if (d.isEmpty()) d = QCoreApplication::applicationDirPath() + "/../screens";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

inline bool save(const QPixmap& p, const QString& name) { return p.save(dir() + "/" + name + ".png"); }

}  // namespace testscreens
