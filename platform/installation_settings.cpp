/*
 * Builds the installation's settings by asking one Reader for each value, which tries the
 * environment, then the INI file, then the default. The Reader notes the names it is asked for, so
 * that once load() has read everything it can list what the file holds beyond them. current()
 * keeps one loaded copy for the process, and reset() drops it. The data folder decides where the
 * default settings file and the default local store lie.
 */
#include "platform/installation_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <mutex>
#include <set>

namespace corvane {
namespace {

// Guards creating and dropping g_current, not later access to the fields of the object it points
// to.
std::mutex g_mutex;
std::unique_ptr<InstallationSettings> g_current;

// "clientSecret" -> "CLIENT_SECRET".
QString upperSnake(const QString& key) {
    QString out;
    for (QChar c : key) {
        // Each capital after the first character gets its own underscore, so "baseURL" would give
        // "BASE_U_R_L"; keys are therefore spelt like "baseUrl".
        if (c.isUpper() && !out.isEmpty()) out += QLatin1Char('_');
        out += c.toUpper();
    }
    return out;
}

// Reads the settings file and the environment, and remembers every group and key it was asked for: what the
// file holds beyond them is a mistake that would otherwise be ignored without a word.
class Reader {
public:
    // Without a file settings_ stays null, and values come from the environment and the defaults
    // alone.
    explicit Reader(const QString& file) : file_(file) {
        if (QFileInfo::exists(file)) settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    QString value(const QString& group, const QString& key, const QString& fallback = {}) {
        // Noted before any return, so a key that the environment overrides still counts as known
        // when the file holds it too.
        known_.insert(group + QLatin1Char('/') + key);
        const QByteArray env = ("CORVANE_" + group.toUpper() + "_" + upperSnake(key)).toLatin1();
        // A variable that is set wins even when it is blank: the result is then empty, and neither
        // the file nor the fallback is consulted.
        if (qEnvironmentVariableIsSet(env.constData())) return qEnvironmentVariable(env.constData()).trimmed();
        if (settings_) {
            const QVariant v = settings_->value(group + "/" + key);
            // An unquoted value with commas is read as a list: it is the list it was written as.
            if (v.typeId() == QMetaType::QStringList) {
                // serverUrl=a,b arrives as the list {"a", "b"} and leaves as "a, b", so the
                // spacing after commas may differ from the file.
                const QString joined = v.toStringList().join(QStringLiteral(", ")).trimmed();
                if (!joined.isEmpty()) return joined;
            } else if (v.isValid() && !v.toString().trimmed().isEmpty()) {
                return v.toString().trimmed();
            }
        }
        // A key that is present but blank in the file ends here too, just like a missing one.
        return fallback;
    }

    // What the file holds that no setting reads: a key or a section misspelt (also only in its capitals,
    // which the INI reader of some platforms would take and others not). Empty when all is well.
    QStringList problems() const {
        QStringList out;
        if (!settings_) return out;
        if (settings_->status() != QSettings::NoError)
            out << QStringLiteral("no se pudo leer el archivo %1").arg(QDir::toNativeSeparators(file_));
        std::set<QString> groups;
        for (const QString& k : known_) groups.insert(k.section(QLatin1Char('/'), 0, 0));
        for (const QString& full : settings_->allKeys()) {
            if (known_.count(full)) continue;
            // A key outside any section comes back without a slash, so its group is empty and the
            // whole name is the key.
            const QString group = full.contains(QLatin1Char('/')) ? full.section(QLatin1Char('/'), 0, 0) : QString();
            const QString key = full.section(QLatin1Char('/'), group.isEmpty() ? 0 : 1);
            if (group.isEmpty()) {
                out << QStringLiteral("la clave %1 está fuera de toda sección").arg(key);
                continue;
            }
            if (!groups.count(group)) {
                const QString same = sameButForCase(groups, group);
                out << (same.isEmpty() ? QStringLiteral("la sección [%1] no existe").arg(group)
                                       : QStringLiteral("la sección [%1] se escribe [%2]").arg(group, same));
                continue;
            }
            std::set<QString> keys;
            for (const QString& k : known_)
                if (k.section(QLatin1Char('/'), 0, 0) == group) keys.insert(k.section(QLatin1Char('/'), 1));
            // For "cloud/apikey" the section is known and keys holds "apiKey", so the message
            // gives that spelling. "cloud/foo" matches nothing and is reported as not existing.
            const QString same = sameButForCase(keys, key);
            out << (same.isEmpty() ? QStringLiteral("la clave %1 de [%2] no existe").arg(key, group)
                                   : QStringLiteral("la clave %1 de [%2] se escribe %3").arg(key, group, same));
        }
        // An unknown section produces the same sentence once for each of its keys; one is kept.
        out.removeDuplicates();
        return out;
    }

private:
    static QString sameButForCase(const std::set<QString>& names, const QString& name) {
        for (const QString& n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
        return {};
    }

    QString file_;
    std::unique_ptr<QSettings> settings_;
    std::set<QString> known_;
};

// functionUrl() adds its own slash, so a base address such as "host/api//" is first cut to
// "host/api".
QString withoutTrailingSlash(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

}  // namespace

// The home folder is the last resort, when neither the variable nor Qt gives a location. A
// relative path is resolved against the working directory.
QString InstallationSettings::dataDirPath() {
    QString dir = qEnvironmentVariable("CORVANE_DATA_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::home().filePath(QStringLiteral(".corvane"));
    return QDir(dir).absolutePath();
}

QString InstallationSettings::dataDir() {
    const QString dir = dataDirPath();
    QDir().mkpath(dir);
    return dir;
}

QString InstallationSettings::settingsFilePath() {
    const QString fromEnv = qEnvironmentVariable("CORVANE_SETTINGS");
    // Returned as given, without creating the data folder; the default below creates it through
    // dataDir().
    if (!fromEnv.isEmpty()) return fromEnv;
    return QDir(dataDir()).filePath(QStringLiteral("corvane.ini"));
}

InstallationSettings InstallationSettings::load() {
    InstallationSettings s;
    s.settingsFile = settingsFilePath();
    Reader r(s.settingsFile);
    const QString c = QStringLiteral("cloud");
    s.cloud.apiKey = r.value(c, "apiKey");
    s.cloud.appId = r.value(c, "appId");
    s.cloud.messagingSenderId = r.value(c, "messagingSenderId");
    s.cloud.projectId = r.value(c, "projectId", QStringLiteral("corvane"));
    s.cloud.authDomain = r.value(c, "authDomain");
    s.cloud.storageBucket = r.value(c, "storageBucket");
    s.cloud.measurementId = r.value(c, "measurementId");

    s.functionsBaseUrl = withoutTrailingSlash(r.value("functions", "baseUrl"));
    s.functionsRegion = r.value("functions", "region", QStringLiteral("us-central1"));
    s.releaseManifestUrl = r.value("releases", "manifestUrl");

    s.google.clientId = r.value("google", "clientId");
    s.google.clientSecret = r.value("google", "clientSecret");
    s.google.authorizationEndpoint =
        r.value("google", "authorizationEndpoint", QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    s.google.tokenEndpoint = r.value("google", "tokenEndpoint", QStringLiteral("https://oauth2.googleapis.com/token"));

    // The default argument is worked out before value() runs, so dataDir() creates the data folder
    // even when storeFile is set elsewhere.
    s.localStoreFile =
        r.value("localcloud", "storeFile", QDir(dataDir()).filePath(QStringLiteral("localcloud/store.sqlite")));
    s.localCertificateFile = r.value("localcloud", "certificateFile");
    s.localPrivateKeyFile = r.value("localcloud", "privateKeyFile");
    s.cloudServerUrl = r.value("localcloud", "serverUrl");
    s.cloudCaFile = r.value("localcloud", "caFile");
    // Must stay after the last r.value(): a setting read later would be listed as unknown whenever
    // the file holds it.
    s.fileProblems = r.problems();
    return s;
}

InstallationSettings& InstallationSettings::current() {
    // Held during load() as well, so two threads cannot both load. load() must therefore not call
    // current() or reset(), which would lock the same mutex again.
    std::lock_guard lock(g_mutex);
    if (!g_current) g_current = std::make_unique<InstallationSettings>(load());
    return *g_current;
}

// Ends the life of the object behind references that current() returned earlier; callers must
// fetch it again.
void InstallationSettings::reset() {
    std::lock_guard lock(g_mutex);
    g_current.reset();
}

QString InstallationSettings::fileProblemsMessage() const {
    if (fileProblems.isEmpty()) return {};
    // Both texts go into a single arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("La configuración de la instalación (%1) tiene errores: %2. Corrígela para iniciar.")
        .arg(QDir::toNativeSeparators(settingsFile), fileProblems.join(QStringLiteral("; ")));
}

QString InstallationSettings::functionUrl(const QString& name) const {
    return functionsBaseUrl + QLatin1Char('/') + name;
}

}  // namespace corvane
