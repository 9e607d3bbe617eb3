#pragma once
// The embedded local cloud: the SQLite document store, the auth provider on the same file, the functions
// server on 127.0.0.1, the release manifest and the demo seed, in the terminal's own process.
//
// The terminal's start-up makes ONE call, where it would initialise the cloud app:
//
//   co_await localcloud::LocalCloud::initializeDefaultApp();   // throws cloud::Exception on failure
//
// which
//   1. initialises the default cloud app with the installation's client options (cloud::App);
//   2. opens the store file (InstallationSettings localStoreFile, by default
//      <data folder>/localcloud/store.sqlite) and the auth provider (its signing secret beside the store);
//   3. starts the functions server on an ephemeral port of 127.0.0.1 (HTTPS when a certificate is set);
//   4. writes the first release manifest (<data folder>/releases/windows/latest.json) when there is none;
//   5. seeds the demo installation when the store holds no organisation, printing the cashier's password
//      once on standard output;
//   6. installs cloud::Firestore::instance() and cloud::Auth::instance(), and fills in the installation's
//      functions base address ("http://127.0.0.1:<port>/functions") and release manifest address unless
//      the settings name others.
// The local cloud then lives until the application object goes away. Tests and tools use start() with
// explicit options instead.

#include "cloud/auth.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/server/functions_server.h"

#include <QObject>
#include <QString>

#include <iostream>
#include <memory>

namespace localcloud {

class SqliteDocumentStore;

struct LocalCloudOptions {
    QString dataDir;    // secret, releases and the auth client's session file live here
    QString storeFile;  // empty: <dataDir>/localcloud/store.sqlite
    bool seedWhenEmpty = true;
    bool withHubUser = false;
    std::ostream* seedOutput = &std::cout;  // where generated passwords are printed, once
    quint16 port = 0;                       // 0: any free port
    QString certificateFile;                // PEM; with privateKeyFile the server speaks HTTPS
    QString privateKeyFile;
    bool installInstances = true;  // make this the process's Firestore and Auth instances
    bool writeFirstManifest = true;
};

class LocalCloud : public QObject {
public:
    // Opens and starts everything as described above (steps 2 to 6 with these options). Throws
    // cloud::Exception (or cloud::AuthException) when a part cannot start.
    static QCoro::Task<std::unique_ptr<LocalCloud>> start(LocalCloudOptions options);

    // The terminal's one call (steps 1 to 6 from the installation's settings). Idempotent.
    static QCoro::Task<LocalCloud*> initializeDefaultApp();
    // The local cloud initializeDefaultApp started, or nullptr.
    static LocalCloud* running();

    ~LocalCloud() override;

    cloud::Firestore& firestore() { return *firestore_; }
    // The store below the client, for tools and tests that write or read past it (bulk seeds, raw queries).
    const std::shared_ptr<SqliteDocumentStore>& store() const { return store_; }
    cloud::Auth& auth() { return *auth_; }
    AuthProvider& authProvider() { return *provider_; }
    FunctionsServer& server() { return *server_; }
    QString functionsBaseUrl() const { return server_->functionsBaseUrl(); }
    QString releaseManifestUrl() const { return server_->releaseManifestUrl(); }
    const QString& storeFile() const { return storeFile_; }
    // The auth provider's signing secret, beside the store file.
    const QString& secretFile() const { return secretFile_; }
    // True when this start seeded the store.
    bool seeded() const { return seeded_; }

    // Writes <releasesDir>/windows/latest.json (version "0.0.0", not mandatory) unless it exists.
    static void writeFirstManifest(const QString& releasesDir);

private:
    LocalCloud() = default;

    std::shared_ptr<SqliteDocumentStore> store_;
    std::unique_ptr<cloud::Firestore> firestore_;
    std::shared_ptr<AuthProvider> provider_;
    std::unique_ptr<cloud::Auth> auth_;
    std::unique_ptr<FunctionsServer> server_;
    QString storeFile_;
    QString secretFile_;
    bool installed_ = false;
    bool seeded_ = false;
};

}  // namespace localcloud
