/*
 * Keeps single values in an INI file under the data folder, each stored as text with a type tag in
 * front. The public getters and setters take g_mutex, then go through readRaw() or writeRaw(),
 * which open the file and turn QSettings errors into PreferencesError. The getters check the tag
 * and report a value of the other type as an error, not as absent.
 */
#include "platform/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>

namespace corvane {
namespace {

// Several writers on the one event loop and the odd worker thread: keep QSettings use serialised.
std::mutex g_mutex;

// Works out the path anew on each call and does not create the folder; writeRaw() does that.
QString dataDir() {
    const QByteArray env = qgetenv("CORVANE_DATA_DIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.corvane");
    return dir;
}

// Values are stored with a type tag so that a text never reads back as a boolean or the other way round.
constexpr auto kTextPrefix = "s:";
constexpr auto kBoolPrefix = "b:";

// The caller must hold g_mutex, which is not recursive; the same goes for writeRaw().
std::optional<QString> readRaw(const QString& key) {
    QSettings settings(Preferences::filePath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        throw PreferencesError("no se pudo leer " + Preferences::filePath().toStdString());
    }
    const QVariant v = settings.value(key);
    if (!v.isValid() || v.isNull()) return std::nullopt;
    // A hand-written value with unquoted commas is read as a list and refused here.
    if (v.typeId() != QMetaType::QString) throw PreferencesError("valor no es texto: " + key.toStdString());
    return v.toString();
}

void writeRaw(const QString& key, const QString& raw) {
    QDir().mkpath(QFileInfo(Preferences::filePath()).absolutePath());
    QSettings settings(Preferences::filePath(), QSettings::IniFormat);
    settings.setValue(key, raw);
    // setValue() changes only memory; sync() writes the file, so the status means something only
    // after it.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw PreferencesError("no se pudo escribir " + Preferences::filePath().toStdString());
    }
}

}  // namespace

QString Preferences::filePath() { return dataDir() + QStringLiteral("/preferences.ini"); }

std::optional<QString> Preferences::getString(const QString& key) {
    std::lock_guard lock(g_mutex);
    auto raw = readRaw(key);
    if (!raw) return std::nullopt;
    if (!raw->startsWith(QLatin1String(kTextPrefix))) {
        throw PreferencesError("valor no es texto: " + key.toStdString());
    }
    // Skips the two characters of kTextPrefix; a longer prefix needs a new number here. A stored
    // empty text is "s:" and reads back as empty, not absent.
    return raw->mid(2);
}

std::optional<bool> Preferences::getBool(const QString& key) {
    std::lock_guard lock(g_mutex);
    auto raw = readRaw(key);
    if (!raw) return std::nullopt;
    // The text "true" is stored as "s:true", so it matches neither line and throws.
    if (*raw == QLatin1String("b:true")) return true;
    if (*raw == QLatin1String("b:false")) return false;
    throw PreferencesError("valor no es booleano: " + key.toStdString());
}

void Preferences::setString(const QString& key, const QString& value) {
    std::lock_guard lock(g_mutex);
    writeRaw(key, QLatin1String(kTextPrefix) + value);
}

void Preferences::setBool(const QString& key, bool value) {
    std::lock_guard lock(g_mutex);
    writeRaw(key, QLatin1String(kBoolPrefix) + (value ? QStringLiteral("true") : QStringLiteral("false")));
}

void Preferences::remove(const QString& key) {
    std::lock_guard lock(g_mutex);
    QSettings settings(Preferences::filePath(), QSettings::IniFormat);
    // Removing an absent key is not an error.
    settings.remove(key);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw PreferencesError("no se pudo escribir " + Preferences::filePath().toStdString());
    }
}

}  // namespace corvane
