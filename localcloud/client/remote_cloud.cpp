// The terminal's connection to a served cloud: the clients made over one cloud link, and the start-up
// that makes them the process's instances.
#include "localcloud/client/remote_cloud.h"

#include "cloud/app.h"
#include "cloud/connection_events.h"
#include "localcloud/client/cloud_link.h"
#include "localcloud/process_instances.h"
#include "localcloud/web_api_key.h"
#include "platform/installation_settings.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QtNetwork/qtnetworkglobal.h>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

namespace localcloud {

namespace {

QPointer<RemoteCloud> g_running;

void trustCertificates(const QString& file) {
#if QT_CONFIG(ssl)
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(file, QSsl::Pem);
    if (certs.isEmpty())
        throw cloud::Exception("invalid-argument", "No se pudo leer el certificado " + file.toStdString() + ".");
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(conf);
#else
    Q_UNUSED(file);
#endif
}

}  // namespace

QCoro::Task<std::unique_ptr<RemoteCloud>> RemoteCloud::connect(RemoteCloudOptions options) {
    std::unique_ptr<RemoteCloud> rc(new RemoteCloud());
    cloud::ConnectionEvents::instance();  // made on this (the UI) thread: its signals arrive here
    if (!options.caFile.isEmpty()) trustCertificates(options.caFile);
    rc->servers_ = std::make_shared<ServerList>(options.servers);
    rc->tokens_ = std::make_shared<TokenCache>();
    rc->link_ = std::make_shared<CloudLink>(rc->servers_);
    rc->documents_ = std::make_shared<RemoteDocumentBackend>(rc->link_, rc->tokens_);
    rc->firestore_ = std::make_unique<cloud::Firestore>(rc->documents_);
    const QString sessionFile =
        options.sessionFile.isEmpty()
            ? QDir(corvane::InstallationSettings::dataDir()).filePath(QStringLiteral("auth-session.json"))
            : options.sessionFile;
    rc->auth_ = std::make_unique<cloud::Auth>(std::make_shared<RemoteAuthBackend>(rc->link_, rc->tokens_), sessionFile);
    // A session the server refuses during a document call ends in the auth client too (which tells the
    // application, so that the cashier is sent back to the sign-in page).
    QPointer<cloud::Auth> authClient(rc->auth_.get());
    rc->tokens_->setOnSessionRefused([authClient] {
        QMetaObject::invokeMethod(
            authClient.data(),
            [authClient] {
                if (authClient) authClient->refuseSession();
            },
            Qt::QueuedConnection);
    });
    if (rc->auth_->currentUser()) {
        // A saved session: fetch an ID token now, so that the first document call carries one.
        cloud::Auth* auth = rc->auth_.get();
        try {
            co_await auth->getIdToken();
        } catch (const std::exception& e) {
            corvane::log::record("LocalCloud.client", "no token for the saved session", corvane::log::kWarning,
                                 e.what());
        }
    }
    if (options.installInstances) {
        installProcessInstances(*rc->firestore_, *rc->auth_);
        rc->installed_ = true;
    }
    co_return rc;
}

QCoro::Task<RemoteCloud*> RemoteCloud::initializeDefaultApp() {
    if (g_running) co_return g_running.data();
    auto& settings = corvane::InstallationSettings::current();
    // Without a key of its own the installation could never cancel an order: the terminal refuses to post
    // a cancellation without one.
    useLocalWebApiKeyUnlessSet(settings.cloud);
    cloud::App::initializeApp(settings.cloud);
    RemoteCloudOptions options;
    options.servers = ServerList::split(settings.cloudServerUrl);
    options.caFile = settings.cloudCaFile;
    std::unique_ptr<RemoteCloud> rc = co_await connect(std::move(options));
    if (settings.functionsBaseUrl.isEmpty()) {
        settings.functionsBaseUrl = rc->functionsBaseUrl();
        // Function calls move to the next server as document calls do.
        settings.functionsBaseUrls.clear();
        for (const QUrl& origin : rc->servers_->all())
            settings.functionsBaseUrls << origin.toString() + QStringLiteral("/functions");
    }
    if (settings.releaseManifestUrl.isEmpty()) settings.releaseManifestUrl = rc->releaseManifestUrl();
    corvane::log::record("LocalCloud.client", "cloud at " + rc->servers_->current().toString().toStdString());
    RemoteCloud* raw = rc.release();
    if (QCoreApplication::instance()) raw->setParent(QCoreApplication::instance());
    g_running = raw;
    // Ended among the application's last routines, while it still runs: the link's thread and network
    // manager stop before Qt's own threads and thread pool do.
    qAddPostRoutine([] { delete g_running.data(); });
    co_return raw;
}

RemoteCloud::~RemoteCloud() {
    if (tokens_) tokens_->setOnSessionRefused(nullptr);
    if (installed_) releaseProcessInstances(firestore_.get(), auth_.get());
    auth_.reset();
    firestore_.reset();
    documents_.reset();
    link_.reset();
}

QString RemoteCloud::functionsBaseUrl() const { return servers_->current().toString() + QStringLiteral("/functions"); }

QString RemoteCloud::releaseManifestUrl() const {
    return servers_->current().toString() + QStringLiteral("/corvane-releases/windows/latest.json");
}

}  // namespace localcloud
