#pragma once
// The terminal's own few local settings (printer choice, scanner switch), kept in a small settings file in
// the data folder (CORVANE_DATA_DIR, else the user's application data folder).
//
//   corvane::Preferences::setString("selectedSalesPrinter", "EPSON_TM");   // throws PreferencesError
//   auto name = corvane::Preferences::getString("selectedSalesPrinter");  // std::nullopt when absent

#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace corvane {

class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Preferences {
public:
    // The settings file (created on first write).
    static QString filePath();

    // A stored text, or none when the key is absent. Throws PreferencesError when the file cannot be read
    // or the stored value is not text.
    static std::optional<QString> getString(const QString& key);
    // A stored boolean, or none when absent. Throws PreferencesError when unreadable or not a boolean.
    static std::optional<bool> getBool(const QString& key);

    // Store one value and flush it to disk; throws PreferencesError when it cannot be written.
    static void setString(const QString& key, const QString& value);
    static void setBool(const QString& key, bool value);

    static void remove(const QString& key);
};

}  // namespace corvane
