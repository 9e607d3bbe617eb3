#include "localcloud/client/remote_cloud.h"

#include "cloud/app.h"
#include "cloud/connection_events.h"
#include "cloud/document_rules.h"
#include "localcloud/client/cloud_link.h"
#include "localcloud/client/listen_stream.h"
#include "localcloud/net/wire.h"
#include "localcloud/process_instances.h"
#include "localcloud/web_api_key.h"
#include "platform/clock.h"
#include "platform/installation_settings.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QtNetwork/qtnetworkglobal.h>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

#include <thread>

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;

// ---- RemoteDocumentBackend ----------------------------------------------------------------------------

namespace {

Map decodeOk(const std::pair<int, QByteArray>& r) {
    if (r.first != 200) {
        if (auto e = wire::errorFromBody(r.second)) throw *e;
        throw cloud::Exception("internal", "Respuesta inválida de la nube (" + std::to_string(r.first) + ").");
    }
    return wire::decode(r.second);
}

std::pair<std::optional<Map>, std::string> getVersioned(RemoteDocumentBackend& backend, const std::string& path) {
    const Map r = decodeOk(backend.call(QStringLiteral("/documents/get"), wire::encode(Map{{"path", path}})));
    const Value& exists = r.get("exists");
    std::optional<Map> data;
    if (exists.isBool() && exists.asBool() && r.get("data").isMap()) data = r.get("data").asMap();
    return {std::move(data), r.get("version").stringOr("")};
}

std::string randomCommitId() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(32, 'x');
    auto* rng = QRandomGenerator::system();
    for (auto& c : id) c = kAlphabet[rng->bounded(62)];
    return id;
}

class VersionedReader : public cloud::TransactionReader {
public:
    explicit VersionedReader(RemoteDocumentBackend& backend) : backend_(backend) {}
    std::optional<Map> get(const std::string& path) override {
        auto [data, version] = getVersioned(backend_, path);
        reads_.emplace_back(Map{{"path", path}, {"version", version}});
        return data;
    }
    List takeReads() { return std::move(reads_); }

private:
    RemoteDocumentBackend& backend_;
    List reads_;
};

}  // namespace

RemoteDocumentBackend::RemoteDocumentBackend(std::shared_ptr<CloudLink> link, std::shared_ptr<TokenCache> tokens)
    : link_(std::move(link)), tokens_(std::move(tokens)), stream_(std::make_shared<ListenStream>(link_, tokens_)) {}

RemoteDocumentBackend::~RemoteDocumentBackend() { stream_->close(); }

bool RemoteDocumentBackend::streaming() const { return stream_->streaming(); }

std::pair<int, QByteArray> RemoteDocumentBackend::call(const QString& path, const QByteArray& body) {
    // Every document call may go again to the next server: reads change nothing, and a commit carries
    // an id the server recognises when it comes again.
    std::string token = tokens_->idToken(*link_);
    LinkReply r = link_->post(path, body, wire::kContentType, token, Resend::Safe);
    if (r.status == 401 && !token.empty()) {
        token = tokens_->refreshNow(*link_);
        r = link_->post(path, body, wire::kContentType, token, Resend::Safe);
    }
    return {r.status, std::move(r.body)};
}

std::optional<Map> RemoteDocumentBackend::get(const std::string& path) { return getVersioned(*this, path).first; }

std::vector<cloud::DocumentSnapshot> RemoteDocumentBackend::query(const cloud::QuerySpec& querySpec) {
    Map r = decodeOk(call(QStringLiteral("/documents/query"), wire::encode(Map{{"query", wire::querySpecToMap(querySpec)}})));
    std::vector<cloud::DocumentSnapshot> out;
    if (Value* docs = r.find("docs"); docs && docs->isList()) {
        out.reserve(docs->asList().size());
        for (Value& d : docs->asList()) {
            if (!d.isMap()) continue;
            Value* data = d.asMap().find("data");
            // Moved, not copied: the message is dropped right after.
            out.emplace_back(d.asMap().get("path").stringOr(""), data && data->isMap() ? std::optional<Map>(std::move(data->asMap()))
                                                                                     : std::optional<Map>(Map{}));
        }
    }
    return out;
}

void RemoteDocumentBackend::commit(const std::vector<cloud::DocumentWrite>& writes) {
    List w;
    for (const auto& x : writes) w.emplace_back(wire::writeToMap(x));
    // The id lets the server recognise the commit when it comes again after a lost answer.
    decodeOk(call(QStringLiteral("/documents/commit"),
                  wire::encode(Map{{"writes", std::move(w)}, {"reads", List{}}, {"commitId", randomCommitId()}})));
}

void RemoteDocumentBackend::runTransaction(const std::function<std::vector<cloud::DocumentWrite>(cloud::TransactionReader&)>& body,
                                           const cloud::TransactionOptions& options) {
    QDeadlineTimer deadline(options.timeout);
    auto wait = options.attemptWait;
    for (int attempt = 1;; ++attempt) {
        VersionedReader reader(*this);
        std::vector<cloud::DocumentWrite> writes = body(reader);
        List reads = reader.takeReads();
        if (writes.empty()) return;  // nothing to commit: what was read is the result
        List w;
        for (const auto& x : writes) w.emplace_back(wire::writeToMap(x));
        // Sent again as it is when the answer gets lost: the server keeps a receipt of this id.
        const std::string commitId = randomCommitId();
        try {
            decodeOk(call(QStringLiteral("/documents/commit"),
                          wire::encode(Map{{"writes", std::move(w)}, {"reads", std::move(reads)}, {"commitId", commitId}})));
            return;
        } catch (const cloud::Exception& e) {
            if (e.code() != "aborted") throw;
            if (attempt >= options.maxAttempts) throw;
            if (deadline.hasExpired()) throw cloud::Exception("deadline-exceeded", "La transacción no terminó a tiempo.");
        }
        // Another writer got in first: wait a little (with jitter, so that two terminals do not collide
        // again in step) and run the body again on fresh reads.
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        const auto pause = std::min(left, std::chrono::milliseconds(wait.count() / 2 + QRandomGenerator::global()->bounded(
                                                                                             static_cast<int>(wait.count()) + 1)));
        std::this_thread::sleep_for(pause);
        wait *= 2;
    }
}

cloud::ListenerRegistration RemoteDocumentBackend::listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                                                  cloud::ErrorListener onError) {
    cloud::validatePath(path, true);
    return stream_->listenDocument(path, std::move(onNext), std::move(onError));
}

cloud::ListenerRegistration RemoteDocumentBackend::listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                                               cloud::ErrorListener onError) {
    cloud::validateQuery(querySpec);
    return stream_->listenQuery(querySpec, std::move(onNext), std::move(onError));
}

// ---- RemoteCloud --------------------------------------------------------------------------------------

namespace {

QPointer<RemoteCloud> g_running;

void trustCertificates(const QString& file) {
#if QT_CONFIG(ssl)
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(file, QSsl::Pem);
    if (certs.isEmpty()) throw cloud::Exception("invalid-argument", "No se pudo leer el certificado " + file.toStdString() + ".");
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
    const QString sessionFile = options.sessionFile.isEmpty()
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
            corvane::log::record("LocalCloud.client", "no token for the saved session", corvane::log::kWarning, e.what());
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
        for (const QUrl& origin : rc->servers_->all()) settings.functionsBaseUrls << origin.toString() + QStringLiteral("/functions");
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
