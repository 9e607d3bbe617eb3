#include "localcloud/server/functions_server.h"

#include "localcloud/server/routes.h"

#include <QCoreApplication>
#include <QThread>

namespace localcloud {

struct FunctionsServer::Http {
    net::Router router;
    std::unique_ptr<net::HttpServer> server;
    QObject* anchor = nullptr;  // lives on the server's thread: work for that thread is posted to it
};

FunctionsServer::FunctionsServer(FunctionRegistry registry, cloud::Firestore& db, AuthProvider& auth,
                                 QString releasesDir, QObject* parent)
    : QObject(parent),
      registry_(std::move(registry)),
      db_(db),
      auth_(auth),
      releasesDir_(std::move(releasesDir)),
      http_(std::make_unique<Http>()) {
    // Only this computer reaches the server, through one address: the terminal and the programs beside it.
    limits_.maxConnectionsPerAddress = 256;
    http_->server = std::make_unique<net::HttpServer>(http_->router.handler(), limits_);
}

FunctionsServer::~FunctionsServer() { stop(); }

quint16 FunctionsServer::start(quint16 port) {
    if (thread_) return port_;
    const routes::ServerParts parts{registry_, db_, auth_, releasesDir_, "LocalCloud.server"};
    routes::addFunctionRoutes(http_->router, parts);
    routes::addReleaseRoutes(http_->router, parts);
    http_->server->limits() = limits_;
    try {
        port_ = http_->server->start(QHostAddress::LocalHost, port);
    } catch (const cloud::Exception&) {
        throw cloud::Exception("unavailable", "El servidor local no pudo escuchar en 127.0.0.1.");
    }
    // The server answers on a thread of its own. What reaches the port before the thread runs waits in
    // the system's backlog.
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("corvane-functions"));
    http_->anchor = new QObject;
    http_->anchor->moveToThread(thread_.get());
    http_->server->moveToThread(thread_.get());
    thread_->start();
    return port_;
}

void FunctionsServer::stop() {
    if (!thread_) return;
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        // Connections and pending replies belong to the server's thread: they go there.
        QMetaObject::invokeMethod(
            http_->anchor, [this] { http_->server.reset(); }, Qt::BlockingQueuedConnection);
    }
    thread_->quit();
    thread_->wait();
    thread_.reset();
    http_->server.reset();  // the application is going away: its thread has ended, nothing else touches it
    delete std::exchange(http_->anchor, nullptr);
}

void FunctionsServer::useTls(const QString& certificateFile, const QString& privateKeyFile) {
    http_->server->useTls(certificateFile, privateKeyFile);
    tls_ = true;
}

QString FunctionsServer::origin() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

QString FunctionsServer::functionsBaseUrl() const { return origin() + QStringLiteral("/functions"); }

QString FunctionsServer::releaseManifestUrl() const {
    return origin() + QStringLiteral("/corvane-releases/windows/latest.json");
}

}  // namespace localcloud
