#include "platform/installation_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace corvane {
namespace {

std::mutex g_mutex;
std::unique_ptr<InstallationSettings> g_current;

// "clientSecret" -> "CLIENT_SECRET".
QString upperSnake(const QString& key) {
    QString out;
    for (QChar c : key) {
        if (c.isUpper() && !out.isEmpty()) out += QLatin1Char('_');
        out += c.toUpper();
    }
    return out;
}

class Reader {
public:
    explicit Reader(const QString& file) {
        if (QFileInfo::exists(file)) settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    QString value(const QString& group, const QString& key, const QString& fallback = {}) const {
        const QByteArray env = ("CORVANE_" + group.toUpper() + "_" + upperSnake(key)).toLatin1();
        if (qEnvironmentVariableIsSet(env.constData())) return qEnvironmentVariable(env.constData()).trimmed();
        if (settings_) {
            const QVariant v = settings_->value(group + "/" + key);
            // An unquoted value with commas is read as a list: it is the list it was written as.
            if (v.typeId() == QMetaType::QStringList) {
                const QString joined = v.toStringList().join(QStringLiteral(", ")).trimmed();
                if (!joined.isEmpty()) return joined;
            } else if (v.isValid() && !v.toString().trimmed().isEmpty()) {
                return v.toString().trimmed();
            }
        }
        return fallback;
    }

private:
    std::unique_ptr<QSettings> settings_;
};

QString withoutTrailingSlash(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

}  // namespace

QString InstallationSettings::dataDir() {
    QString dir = qEnvironmentVariable("CORVANE_DATA_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::home().filePath(QStringLiteral(".corvane"));
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString InstallationSettings::settingsFilePath() {
    const QString fromEnv = qEnvironmentVariable("CORVANE_SETTINGS");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QDir(dataDir()).filePath(QStringLiteral("corvane.ini"));
}

InstallationSettings InstallationSettings::load() {
    const Reader r(settingsFilePath());
    InstallationSettings s;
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

    s.localStoreFile =
        r.value("localcloud", "storeFile", QDir(dataDir()).filePath(QStringLiteral("localcloud/store.sqlite")));
    s.localCertificateFile = r.value("localcloud", "certificateFile");
    s.localPrivateKeyFile = r.value("localcloud", "privateKeyFile");
    s.cloudServerUrl = r.value("localcloud", "serverUrl");
    s.cloudCaFile = r.value("localcloud", "caFile");
    return s;
}

InstallationSettings& InstallationSettings::current() {
    std::lock_guard lock(g_mutex);
    if (!g_current) g_current = std::make_unique<InstallationSettings>(load());
    return *g_current;
}

void InstallationSettings::reset() {
    std::lock_guard lock(g_mutex);
    g_current.reset();
}

QString InstallationSettings::functionUrl(const QString& name) const {
    return functionsBaseUrl + QLatin1Char('/') + name;
}

}  // namespace corvane
