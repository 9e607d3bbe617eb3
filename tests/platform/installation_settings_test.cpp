// Installation settings come from the settings file and the environment, the environment winning; secrets
// have no value of their own.
#include "platform/installation_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ScopedEnv {
public:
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
    f.close();
    ScopedEnv settings("CORVANE_SETTINGS", ini.toUtf8());
    ScopedEnv data("CORVANE_DATA_DIR", dir.path().toUtf8());
    ScopedEnv secret("CORVANE_GOOGLE_CLIENT_SECRET", "desde-entorno");

    const auto s = corvane::InstallationSettings::load();
    EXPECT_EQ(s.cloud.apiKey, "clave-publica");
    EXPECT_EQ(s.cloud.appId, "1:2:web:3");
    EXPECT_EQ(s.cloud.projectId, "corvane");
    EXPECT_EQ(s.cloud.messagingSenderId, "");
    EXPECT_EQ(s.functionsBaseUrl, "https://funciones.example");
    EXPECT_EQ(s.functionUrl("getUserProfile"), "https://funciones.example/getUserProfile");
    EXPECT_EQ(s.functionsRegion, "us-central1");
    EXPECT_EQ(s.google.clientId, "123-abc.apps.googleusercontent.com");
    EXPECT_EQ(s.google.clientSecret, "desde-entorno");
    EXPECT_EQ(s.localStoreFile, dir.filePath("localcloud/store.sqlite"));
    EXPECT_EQ(corvane::InstallationSettings::dataDir(), dir.path());
}

TEST(InstallationSettingsTest, WithoutAFileNothingSecretHasAValue) {
    QTemporaryDir dir;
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
    EXPECT_EQ(s.cloudServerUrl, "https://cloud1.example:8443, https://cloud2.example:8443");
    EXPECT_EQ(s.cloudCaFile, "/etc/ca.pem");
}
