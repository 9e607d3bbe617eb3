// Installation settings come from the settings file and the environment, the environment winning; secrets
// have no value of their own.
#include "platform/installation_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets an environment variable for the length of a scope and puts the earlier state back at its
// end, even when a failed ASSERT leaves the test early. Several in one scope unwind in reverse
// order.
class ScopedEnv {
public:
    // The old state is captured in the initializer list, before the body overwrites it. Only the
    // pointer to the name is kept, so the name must outlive the object; the string literals used
    // here do.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    // Tells a variable that was unset from one set to an empty value, since qgetenv returns an
    // empty array for both. Without it the destructor could leave an empty variable where there
    // was none.
    bool had_;
    QByteArray old_;
};

TEST(InstallationSettingsTest, ReadsTheFileLetsTheEnvironmentWinAndLeavesSecretsEmpty) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("corvane.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[cloud]\napiKey=clave-publica\nappId=1:2:web:3\n"
        "[functions]\nbaseUrl=https://funciones.example/\n"
        "[google]\nclientId=123-abc.apps.googleusercontent.com\nclientSecret=desde-archivo\n");
    // Closing flushes the buffered text to disk, so load() below reads the complete file.
    f.close();
    ScopedEnv settings("CORVANE_SETTINGS", ini.toUtf8());
    ScopedEnv data("CORVANE_DATA_DIR", dir.path().toUtf8());
    // The file holds desde-archivo for this same setting, so finding desde-entorno below proves
    // which source wins.
    ScopedEnv secret("CORVANE_GOOGLE_CLIENT_SECRET", "desde-entorno");

    const auto s = corvane::InstallationSettings::load();
    EXPECT_EQ(s.cloud.apiKey, "clave-publica");
    EXPECT_EQ(s.cloud.appId, "1:2:web:3");
    // The file has no projectId, so this is the built-in default; messagingSenderId, just as
    // absent, stays empty.
    EXPECT_EQ(s.cloud.projectId, "corvane");
    EXPECT_EQ(s.cloud.messagingSenderId, "");
    EXPECT_EQ(s.functionsBaseUrl, "https://funciones.example");
    EXPECT_EQ(s.functionUrl("getUserProfile"), "https://funciones.example/getUserProfile");
    EXPECT_EQ(s.functionsRegion, "us-central1");
    EXPECT_EQ(s.google.clientId, "123-abc.apps.googleusercontent.com");
    EXPECT_EQ(s.google.clientSecret, "desde-entorno");
    // With no storeFile in the settings, the path is derived from the data directory, which
    // CORVANE_DATA_DIR moved into the temporary folder.
    EXPECT_EQ(s.localStoreFile, dir.filePath("localcloud/store.sqlite"));
    EXPECT_EQ(corvane::InstallationSettings::dataDir(), dir.path());
}

TEST(InstallationSettingsTest, WithoutAFileNothingSecretHasAValue) {
    QTemporaryDir dir;
    // The path is named but never created, so load() meets a missing file and must still return
    // its defaults.
    ScopedEnv settings("CORVANE_SETTINGS", dir.filePath("missing.ini").toUtf8());
    const auto s = corvane::InstallationSettings::load();
    EXPECT_TRUE(s.cloud.apiKey.isEmpty());
    EXPECT_TRUE(s.google.clientId.isEmpty());
    EXPECT_TRUE(s.google.clientSecret.isEmpty());
    EXPECT_TRUE(s.functionsBaseUrl.isEmpty()) << "the local cloud fills it in";
    EXPECT_EQ(s.cloud.projectId, "corvane");
}

}  // namespace

// Several servers written as the README shows them, unquoted: the settings file reads them as a list, and
// the terminal gets that list (never an empty address, which would start a cloud of its own).
TEST(InstallationSettingsTest, AnUnquotedListOfServersIsTheListItWasWrittenAs) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("corvane.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[localcloud]\nserverUrl = https://cloud1.example:8443, https://cloud2.example:8443\ncaFile = /etc/ca.pem\n");
    f.close();
    ScopedEnv settings("CORVANE_SETTINGS", ini.toUtf8());
    const auto s = corvane::InstallationSettings::load();
    // QSettings splits an unquoted value at its commas, and a QVariant holding a list of two
    // strings converts to an empty string. The loader therefore has to join the parts again, here
    // with a comma and one space.
    EXPECT_EQ(s.cloudServerUrl, "https://cloud1.example:8443, https://cloud2.example:8443");
    EXPECT_EQ(s.cloudCaFile, "/etc/ca.pem");
}

// A settings file says what it means or nothing starts: a key or section no setting reads is listed (with
// its right spelling when only the capitals differ), whatever else the file holds.
TEST(InstallationSettingsTest, KeysAndSectionsNoSettingReadsAreListed) {
    // Each case pairs the text of a settings file with fragments of the problems expected from it.
    // An empty list means that every key and section is accepted, so the second case also serves
    // as the catalogue of valid names: a new setting belongs there too.
    const struct {
        const char* name;
        const char* ini;
        std::vector<QString> problems;  // each is found in one listed problem, in order
    } cases[] = {
        {"the README's own lines",
         "[localcloud]\nserverUrl = https://c1.lan:8443, https://c2.lan:8443\ncaFile = /ca.pem\n",
         {}},
        {"every section, each key once",
         "[cloud]\napiKey=a\nappId=b\nmessagingSenderId=c\nprojectId=d\nauthDomain=e\nstorageBucket=f\n"
         "measurementId=g\n[functions]\nbaseUrl=h\nregion=i\n[releases]\nmanifestUrl=j\n[google]\nclientId=k\n"
         "clientSecret=l\nauthorizationEndpoint=m\ntokenEndpoint=n\n[localcloud]\nstoreFile=o\ncertificateFile=p\n"
         "privateKeyFile=q\nserverUrl=r\ncaFile=s\n",
         {}},
        {"a key in other capitals",
         "[localcloud]\nserverURL = https://c1.lan:8443\n",
         {"la clave serverURL de [localcloud] se escribe serverUrl"}},
        {"a section in other capitals",
         "[localCloud]\nserverUrl = https://c1.lan:8443\n",
         {"la sección [localCloud] se escribe [localcloud]"}},
        {"a key that does not exist",
         "[localcloud]\nservidor = https://c1.lan:8443\n",
         {"la clave servidor de [localcloud] no existe"}},
        {"a section that does not exist", "[nube]\nserverUrl = https://c1.lan:8443\n", {"la sección [nube] no existe"}},
        {"a key outside every section",
         "serverUrl = https://c1.lan:8443\n",
         {"la clave serverUrl está fuera de toda sección"}},
        {"two mistakes beside a good key",
         "[localcloud]\ncaFile=/ca.pem\nServerUrl=x\n[Cloud]\napiKey=y\n",
         {"la sección [Cloud] se escribe [cloud]", "la clave ServerUrl de [localcloud] se escribe serverUrl"}},
    };
    // In the last case the wrong section comes first in the list although it stands second in the
    // file, so the expected order is not the order of the lines. Its apiKey adds no entry of its
    // own: a section that is not recognised is reported once, without its keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString ini = dir.filePath("corvane.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
        f.close();
        ScopedEnv settings("CORVANE_SETTINGS", ini.toUtf8());
        const auto s = corvane::InstallationSettings::load();
        // The sizes must match before the loop below indexes fileProblems by the positions of
        // c.problems. A mismatch ends the whole test, with the listed problems printed to explain
        // it.
        ASSERT_EQ(s.fileProblems.size(), static_cast<qsizetype>(c.problems.size()))
            << s.fileProblems.join(" | ").toStdString();
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_TRUE(s.fileProblems[static_cast<qsizetype>(i)].contains(c.problems[i]))
                << s.fileProblems.join(" | ").toStdString();
        // The combined message is empty exactly when the case expects no problems, so both results
        // are checked against the same list.
        if (c.problems.empty()) {
            EXPECT_TRUE(s.fileProblemsMessage().isEmpty());
        } else {
            // One message that names the file and every mistake.
            EXPECT_TRUE(s.fileProblemsMessage().contains(QDir::toNativeSeparators(ini)));
            for (const QString& p : c.problems) EXPECT_TRUE(s.fileProblemsMessage().contains(p));
        }
    }
}
