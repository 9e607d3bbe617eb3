/*
 * Runs the HTTP or HTTPS server in front of a document store. start() checks the options, opens
 * the store, builds the database, account and document services on it, registers functions and
 * routes, and only then listens. Two timers owned by the server call the document service for as
 * long as the server lives. All parts sit in Impl, which the accessors read and the destructor
 * takes down in a set order.
 */
#include "localcloud/serve/cloud_server.h"

#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/auth/local_auth_backend.h"
#include "localcloud/functions/function_registry.h"
#include "localcloud/serve/document_service.h"
#include "localcloud/server/routes.h"
#include "localcloud/store/open_store.h"
#include "localcloud/store/postgres_store.h"
#include "platform/installation_settings.h"
#include "platform/log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace localcloud {

std::optional<std::string> listenRefusal(const QHostAddress& address, bool hasCertificate) {
    if (address.isLoopback() || hasCertificate) return std::nullopt;
    return "Un servidor que escucha en " + address.toString().toStdString() +
           " (no solo en este equipo) necesita --tls-cert y --tls-key.";
}

namespace {
const std::string kLogName = "LocalCloud.serve";
}  // namespace

// Members are destroyed in reverse order, so the order of declaration matters: the HTTP server
// goes first and the store last, after the services built on it. The database and the document
// service share the one store.
struct CloudServer::Impl {
    ServeOptions options;
    std::shared_ptr<cloud::DocumentBackend> store;
    std::unique_ptr<cloud::Firestore> db;
    std::shared_ptr<AuthProvider> provider;
    FunctionRegistry registry;
    std::unique_ptr<DocumentService> documents;
    net::Router router;
    std::unique_ptr<net::HttpServer> http;
    QString releasesDir;

    // One router for every family of routes, each a controller of its own (server/routes.h); what no
    // route takes is answered here.
    void addRoutes() {
        // Dereferences the database, the provider and, below, the document service, so start()
        // must have built all three before calling this.
        const routes::ServerParts parts{registry, *db, *provider, releasesDir, kLogName};
        routes::addFunctionRoutes(router, parts);
        routes::addReleaseRoutes(router, parts);
        routes::addAuthRoutes(router, std::make_shared<LocalAuthBackend>(provider), kLogName);
        routes::addDocumentRoutes(router, *documents, *provider, kLogName);
        router.setNotFound([](net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex) {
            QElapsedTimer timer;
            timer.start();
            routes::replyFailure(ex, "not-found", "No encontrado.");
            // Logged after the reply, so that the exchange already holds the status that was sent.
            routes::logRequest(kLogName, req, ex->status(), {}, timer);
        });
    }
};

CloudServer::CloudServer() : d_(std::make_unique<Impl>()) {}

// Also runs when start() throws halfway, because the half-built server is already held by a
// unique_ptr. The document service may then still be null.
CloudServer::~CloudServer() {
    // The listeners go before the connections whose streams they feed, and the server before the store.
    if (d_->documents) d_->documents->closeAll();
    d_->http.reset();
}

std::unique_ptr<CloudServer> CloudServer::start(ServeOptions options) {
    // Both files are needed to count as a certificate. With only one, the server is treated as
    // having none, which listenRefusal allows on loopback alone.
    const bool hasCert = !options.certificateFile.isEmpty() && !options.privateKeyFile.isEmpty();
    if (auto why = listenRefusal(options.address, hasCert)) throw cloud::Exception("invalid-argument", *why);
    if (options.storeFile.isEmpty()) throw cloud::Exception("invalid-argument", "Falta el almacén (--store).");

    std::unique_ptr<CloudServer> server(new CloudServer());
    Impl& d = *server->d_;
    d.options = options;
    const bool postgres = isPostgresAddress(options.storeFile.toStdString());
    checkStoreAddress(options.storeFile);
    // Accounts and the signing secret live in the store itself: every server of one store, on any computer,
    // accepts the same accounts.
    // A database keeps nothing on this computer: the release files are looked for in the data folder, which
    // is neither made nor written for it.
    const QString storeDir =
        postgres ? QDir(corvane::InstallationSettings::dataDirPath()).filePath(QStringLiteral("localcloud"))
                 : QFileInfo(options.storeFile).absolutePath();
    // A file store needs its folder to exist before it is opened.
    if (!postgres) QDir().mkpath(storeDir);
    d.store = openStore(options.storeFile);
    d.db = std::make_unique<cloud::Firestore>(d.store);
    // An explicit file wins, a database has no default, and a file store looks beside itself:
    // /srv/shop/cloud.db gives /srv/shop/jwt-secret.bin.
    const QString legacySecret = !options.secretFile.isEmpty() ? options.secretFile
                                 : postgres                    ? QString()
                                            : QDir(storeDir).filePath(QStringLiteral("jwt-secret.bin"));
    d.provider = std::make_shared<AuthProvider>(options.storeFile.toStdString(), legacySecret.toStdString());
    d.documents = std::make_unique<DocumentService>(d.store, *d.provider, options.scopeCacheMillis);
    registerAllFunctions(d.registry);
    d.releasesDir =
        options.releasesDir.isEmpty() ? QDir(storeDir).filePath(QStringLiteral("releases")) : options.releasesDir;

    // A plain pointer for the timer callbacks. It stays valid because the timers are children of
    // the server that owns the service.
    DocumentService* documents = d.documents.get();
    d.addRoutes();
    d.http = std::make_unique<net::HttpServer>(d.router.handler(), options.limits);
    // TLS is set before listening starts, so no connection is accepted in plain HTTP when a
    // certificate was given.
    if (hasCert) d.http->useTls(options.certificateFile, options.privateKeyFile);
    d.http->start(options.address, options.port);
    auto* sweep = new QTimer(server.get());
    QObject::connect(sweep, &QTimer::timeout, server.get(), [documents] {
        // Qt does not support exceptions leaving a slot, so a failure is logged here and the next
        // tick tries again.
        try {
            documents->dropOldReceipts();
        } catch (const std::exception& e) {
            corvane::log::record("LocalCloud.serve", "old commit receipts stay", corvane::log::kWarning, e.what());
        }
    });
    // 10 * 60 * 1000 ms is ten minutes.
    sweep->start(10 * 60 * 1000);
    auto* revocation = new QTimer(server.get());
    QObject::connect(revocation, &QTimer::timeout, server.get(), [documents] {
        try {
            documents->endRevokedStreams();
        } catch (const std::exception& e) {
            corvane::log::record("LocalCloud.serve", "stream check failed", corvane::log::kWarning, e.what());
        }
    });
    // Checked every second, far more often than the receipts, because it concerns streams that are
    // open now.
    revocation->start(1000);
    corvane::log::record("LocalCloud.serve", "serving " + server->origin().toStdString());
    return server;
}

quint16 CloudServer::port() const { return d_->http->serverPort(); }

QString CloudServer::origin() const {
    QHostAddress a = d_->http->serverAddress();
    QString host = a == QHostAddress::Any || a == QHostAddress::AnyIPv4 ? QStringLiteral("127.0.0.1") : a.toString();
    if (a.protocol() == QAbstractSocket::IPv6Protocol && a != QHostAddress::Any) host = "[" + host + "]";
    return QStringLiteral("%1://%2:%3")
        .arg(d_->http->tls() ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port());
}

// start() returns a server only once these parts are built, so the pointers are set. The
// references last no longer than the server.
net::HttpServer& CloudServer::http() { return *d_->http; }
cloud::Firestore& CloudServer::firestore() { return *d_->db; }
AuthProvider& CloudServer::authProvider() { return *d_->provider; }
int CloudServer::streamCount() const { return d_->documents->streamCount(); }
int CloudServer::listenerCount() const { return d_->documents->listenerCount(); }

}  // namespace localcloud
