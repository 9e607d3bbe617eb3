/*
 * Brings up an embedded cloud inside the current process and takes it down in a fixed order.
 * start() builds it in layers: the document store, the client over it, the auth provider on the
 * same file, then the functions server that is given both. Seeding and installing the process-wide
 * instances come last, once the layers work. initializeDefaultApp() feeds start() from the
 * installation's settings, writes the resulting addresses back into them and hands the object to
 * the application, with g_running as the way to find it again.
 */
#include "localcloud/local_cloud.h"

#include "cloud/app.h"
#include "localcloud/auth/local_auth_backend.h"
#include "localcloud/process_instances.h"
#include "localcloud/seed/demo_seed.h"
#include "localcloud/store/document_store.h"
#include "localcloud/web_api_key.h"
#include "platform/installation_settings.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <nlohmann/json.hpp>

namespace localcloud {
namespace {

// Becomes null by itself when the object is destroyed, so running() then returns nullptr instead
// of a dangling pointer. It is set only after start() has succeeded.
QPointer<LocalCloud> g_running;

}  // namespace

void LocalCloud::writeFirstManifest(const QString& releasesDir) {
    const QString dir = QDir(releasesDir).filePath(QStringLiteral("windows"));
    const QString file = QDir(dir).filePath(QStringLiteral("latest.json"));
    // An existing manifest is left as it is, so a restart does not put version 0.0.0 over a later
    // one.
    if (QFileInfo::exists(file)) return;
    QDir().mkpath(dir);
    // Never newer than any build, and with an address the terminal's checks accept.
    const nlohmann::ordered_json manifest = {
        {"version", "0.0.0"},
        {"releaseDate", QDate::currentDate().toString(Qt::ISODate).toStdString()},
        {"downloadUrl", "https://127.0.0.1/corvane-releases/windows/CorvanePOS-0.0.0-setup.exe"},
        {"mandatory", false},
        {"changelog", "Versión inicial de la instalación local."},
    };
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;  // another terminal wrote it first
    f.write(QByteArray::fromStdString(manifest.dump(2)));
}

QCoro::Task<std::unique_ptr<LocalCloud>> LocalCloud::start(LocalCloudOptions options) {
    // The constructor is private, so std::make_unique cannot call it. Owning the object from here
    // on means that an exception in a later step destroys whatever was already opened.
    std::unique_ptr<LocalCloud> lc(new LocalCloud());
    const QString dataDir = options.dataDir.isEmpty() ? corvane::InstallationSettings::dataDir() : options.dataDir;
    lc->storeFile_ = options.storeFile.isEmpty() ? QDir(dataDir).filePath(QStringLiteral("localcloud/store.sqlite"))
                                                 : options.storeFile;
    QDir().mkpath(QFileInfo(lc->storeFile_).absolutePath());

    // The store first: it lays out a new file; the auth tables join it afterwards.
    lc->store_ = openDocumentStore(lc->storeFile_);
    lc->firestore_ = std::make_unique<cloud::Firestore>(lc->store_);
    // The secret follows the store file, not dataDir. With a storeFile in another folder the
    // secret goes there too, while the session file and the releases stay under dataDir.
    lc->secretFile_ = QDir(QFileInfo(lc->storeFile_).absolutePath()).filePath(QStringLiteral("jwt-secret.bin"));
    lc->provider_ = std::make_shared<AuthProvider>(lc->storeFile_.toStdString(), lc->secretFile_.toStdString());
    lc->auth_ = std::make_unique<cloud::Auth>(std::make_shared<LocalAuthBackend>(lc->provider_),
                                              QDir(dataDir).filePath(QStringLiteral("auth-session.json")));

    FunctionRegistry registry;
    registerAllFunctions(registry);
    const QString releasesDir = QDir(dataDir).filePath(QStringLiteral("releases"));
    lc->server_ = std::make_unique<FunctionsServer>(std::move(registry), *lc->firestore_, *lc->provider_, releasesDir);
    // HTTPS needs both files; with only one of them set this step is skipped. It has to come
    // before the server starts.
    if (!options.certificateFile.isEmpty() && !options.privateKeyFile.isEmpty())
        lc->server_->useTls(options.certificateFile, options.privateKeyFile);
    // With port 0 the real port is known only after this call, so the server's addresses are read
    // later.
    lc->server_->start(options.port);
    if (options.writeFirstManifest) writeFirstManifest(releasesDir);

    if (options.seedWhenEmpty) {
        cloud::Firestore& db = *lc->firestore_;
        // A store that already has data is left alone and seeded_ stays false, so restarts keep
        // what was entered.
        if (co_await storeIsEmpty(db)) {
            SeedOptions seedOptions;
            seedOptions.withHubUser = options.withHubUser;
            co_await seedDemo(db, *lc->provider_, options.seedOutput ? *options.seedOutput : std::cout, seedOptions);
            lc->seeded_ = true;
        }
    }

    if (options.installInstances) {
        // Done last, so a failure in an earlier step leaves the process's instances untouched.
        // installed_ is set afterwards and tells the destructor whether there is anything to
        // release.
        installProcessInstances(*lc->firestore_, *lc->auth_);
        lc->installed_ = true;
    }
    corvane::log::record("LocalCloud", "local cloud ready at " + lc->server_->origin().toStdString());
    co_return lc;
}

QCoro::Task<LocalCloud*> LocalCloud::initializeDefaultApp() {
    if (g_running) co_return g_running.data();
    // A reference, so the key and the addresses filled in below reach the shared settings and not
    // a copy.
    auto& settings = corvane::InstallationSettings::current();
    // Without a key of its own the installation could never cancel an order: the terminal refuses to post
    // a cancellation without one.
    useLocalWebApiKeyUnlessSet(settings.cloud);
    cloud::App::initializeApp(settings.cloud);

    LocalCloudOptions options;
    options.dataDir = corvane::InstallationSettings::dataDir();
    options.storeFile = settings.localStoreFile;
    options.certificateFile = settings.localCertificateFile;
    options.privateKeyFile = settings.localPrivateKeyFile;
    std::unique_ptr<LocalCloud> lc = co_await start(std::move(options));

    // Only an empty setting is filled, so a configured address wins. This has to wait for start(),
    // which settles the port.
    if (settings.functionsBaseUrl.isEmpty()) settings.functionsBaseUrl = lc->functionsBaseUrl();
    if (settings.releaseManifestUrl.isEmpty()) settings.releaseManifestUrl = lc->releaseManifestUrl();

    LocalCloud* raw = lc.release();
    // The application object becomes the owner and deletes the local cloud with its other
    // children. Without an application object it stays unparented.
    if (QCoreApplication::instance()) raw->setParent(QCoreApplication::instance());
    g_running = raw;
    co_return raw;
}

LocalCloud* LocalCloud::running() { return g_running.data(); }

LocalCloud::~LocalCloud() {
    // The instances are released while the client and the auth object still exist, since both
    // pointers are passed on.
    if (installed_) releaseProcessInstances(firestore_.get(), auth_.get());
    // The server answers no more requests before the store and the provider go.
    server_.reset();
    auth_.reset();
    firestore_.reset();
    provider_.reset();
    store_.reset();
}

}  // namespace localcloud
