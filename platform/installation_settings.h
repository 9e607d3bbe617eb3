#pragma once
// The installation's settings: where the terminal keeps its data, the cloud project's client options, the
// functions' base address and region, the release manifest's address and the Google OAuth client.
//
// Values come from a settings file (INI) and from the environment, the environment winning:
//   file:        $CORVANE_SETTINGS, else <data folder>/corvane.ini
//   data folder: $CORVANE_DATA_DIR, else the user's application data folder
//
//   [cloud]      apiKey appId messagingSenderId projectId authDomain storageBucket measurementId
//   [functions]  baseUrl region
//   [releases]   manifestUrl
//   [google]     clientId clientSecret authorizationEndpoint tokenEndpoint
//   [localcloud] storeFile certificateFile privateKeyFile serverUrl caFile
//
// A key or a section the file holds but no setting reads (misspelt, or written in other capitals) is listed in
// fileProblems: start-up stops on it rather than run without the setting the file meant to give.
//
// Each key may be overridden by CORVANE_<GROUP>_<KEY> in upper snake case, e.g. CORVANE_FUNCTIONS_BASE_URL,
// CORVANE_GOOGLE_CLIENT_SECRET. Nothing secret has a value in code: an API key or OAuth client left unset
// stays empty. When the functions' base address or the manifest address is empty, the embedded local cloud
// fills it in with its own server's address at start-up.
//
//   const auto& s = corvane::InstallationSettings::current();
//   QUrl url(s.functionUrl("getUserProfile"));   // "<baseUrl>/getUserProfile"

#include <QString>
#include <QStringList>

namespace corvane {

struct CloudOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;  // "corvane" unless set
    QString authDomain;
    QString storageBucket;
    QString measurementId;
};

struct GoogleOAuthSettings {
    QString clientId;
    QString clientSecret;
    QString authorizationEndpoint;  // Google's, unless set
    QString tokenEndpoint;          // Google's, unless set
};

class InstallationSettings {
public:
    // The data folder ($CORVANE_DATA_DIR or the user's application data folder); created when missing.
    static QString dataDir();
    // The same folder, left as it is: for what only reads there when it exists (a server whose store is
    // a database keeps nothing in it).
    static QString dataDirPath();
    // The settings file ($CORVANE_SETTINGS or <data folder>/corvane.ini); it need not exist.
    static QString settingsFilePath();

    // Reads the settings file and the environment afresh.
    static InstallationSettings load();
    // The process-wide settings, loaded on first use. Start-up code may fill in addresses (the local
    // cloud sets its server's); everything else only reads. Not meant to change after start-up.
    static InstallationSettings& current();
    // Forgets the process-wide settings so that the next current() loads them again (tests).
    static void reset();

    CloudOptions cloud;
    QString functionsBaseUrl;  // without a trailing slash
    // With a served cloud of several servers: every server's functions address, in the order of
    // serverUrl (function calls move along it when a server stops answering). Empty otherwise.
    QStringList functionsBaseUrls;
    QString functionsRegion;  // "us-central1" unless set
    QString releaseManifestUrl;
    GoogleOAuthSettings google;
    QString localStoreFile;        // the local cloud's store; <data folder>/localcloud/store.sqlite
    QString localCertificateFile;  // PEM; when both are set the local server speaks HTTPS
    QString localPrivateKeyFile;
    // The served cloud's address(es), comma-separated ("https://cloud.example:8443"); empty: the terminal
    // runs the embedded local cloud.
    QString cloudServerUrl;
    QString cloudCaFile;  // PEM certificates the terminal trusts for it, besides the system's

    QString settingsFile;  // the file these settings were read from (it need not exist)
    // What the settings file holds that no setting reads, one Spanish sentence each ("la clave serverURL
    // de [localcloud] se escribe serverUrl"); empty when the file is sound or absent.
    QStringList fileProblems;
    // fileProblems as one message naming the file; empty when there are none.
    QString fileProblemsMessage() const;

    // "<functionsBaseUrl>/<name>".
    QString functionUrl(const QString& name) const;
};

}  // namespace corvane
