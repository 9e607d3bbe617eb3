#include "localcloud/client/remote_cloud.h"

#include "cloud/app.h"
#include "cloud/document_rules.h"
#include "localcloud/client/query_events.h"
#include "localcloud/net/http_client.h"
#include "localcloud/net/wire.h"
#include "localcloud/process_instances.h"
#include "localcloud/web_api_key.h"
#include "platform/clock.h"
#include "platform/installation_settings.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#endif

#include <QCoro/QCoroFuture>
#include <nlohmann/json.hpp>

#include <map>
#include <thread>

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;

// ---- RemoteDocumentBackend ----------------------------------------------------------------------------

struct RemoteDocumentBackend::Impl : std::enable_shared_from_this<RemoteDocumentBackend::Impl> {
    struct Listener {
        std::int64_t id = 0;       // this registration's id on the current stream
        bool isQuery = false;
        std::string path;
        cloud::QuerySpec querySpec;
        cloud::DocumentListener onDoc;
        cloud::QueryListener onQuery;
        cloud::ErrorListener onError;
        bool delivered = false;
        bool removed = false;
        std::optional<Map> lastDoc;
        QueryResult result;
    };

    std::shared_ptr<ServerList> servers;
    std::shared_ptr<TokenCache> tokens;
    QThread* thread = QThread::currentThread();
    std::unique_ptr<net::BlockingHttpClient> http;
    QUrl httpOrigin;

    // The event stream.
    std::unique_ptr<QObject> context;  // owns the socket and timers, lives on `thread`
    QTcpSocket* socket = nullptr;
    QTimer* reconnectTimer = nullptr;
    QTimer* silenceTimer = nullptr;
    QByteArray buffer;
    bool headDone = false;
    std::string streamId;
    QUrl streamOrigin;
    int failures = 0;
    std::int64_t nextId = 1;
    std::map<std::int64_t, std::shared_ptr<Listener>> listeners;  // by registration id on this stream

    // ---- requests ---------------------------------------------------------------------------------

    net::HttpResponse call(const QString& path, const QByteArray& body) {
        if (QThread::currentThread() != thread) {
            // Another thread's calls use a connection of their own.
            return callWith(nullptr, path, body);
        }
        return callWith(&http, path, body);
    }

    net::HttpResponse callWith(std::unique_ptr<net::BlockingHttpClient>* keep, const QString& path, const QByteArray& body) {
        std::string lastError;
        for (int attempt = 0; attempt < servers->size(); ++attempt) {
            const QUrl origin = servers->current();
            std::unique_ptr<net::BlockingHttpClient> local;
            net::BlockingHttpClient* client = nullptr;
            if (keep) {
                if (!*keep || httpOrigin != origin) {
                    *keep = std::make_unique<net::BlockingHttpClient>(origin);
                    httpOrigin = origin;
                }
                client = keep->get();
            } else {
                local = std::make_unique<net::BlockingHttpClient>(origin);
                client = local.get();
            }
            try {
                std::string token = tokens->idToken(*servers);
                net::HttpResponse r = client->post(path, body, wire::kContentType, {{"Authorization", "Bearer " + QByteArray::fromStdString(token)}});
                if (r.status == 401 && !token.empty()) {
                    token = tokens->refreshNow(*servers);
                    r = client->post(path, body, wire::kContentType, {{"Authorization", "Bearer " + QByteArray::fromStdString(token)}});
                }
                return r;
            } catch (const cloud::Exception& e) {
                if (e.code() != "unavailable") throw;
                lastError = e.message();
                servers->failed(origin);
                if (keep) keep->reset();
            }
        }
        throw cloud::Exception("unavailable", lastError);
    }

    Map callOk(const QString& path, const Map& message) {
        const net::HttpResponse r = call(path, wire::encode(message));
        if (r.status != 200) {
            if (auto e = wire::errorFromBody(r.body)) throw *e;
            throw cloud::Exception("internal", "Respuesta inválida de la nube (" + std::to_string(r.status) + ").");
        }
        return wire::decode(r.body);
    }

    std::pair<std::optional<Map>, std::string> getVersioned(const std::string& path) {
        const Map r = callOk(QStringLiteral("/documents/get"), Map{{"path", path}});
        const Value& exists = r.get("exists");
        std::optional<Map> data;
        if (exists.isBool() && exists.asBool() && r.get("data").isMap()) data = r.get("data").asMap();
        return {std::move(data), r.get("version").stringOr("")};
    }

    // ---- the event stream ---------------------------------------------------------------------------

    void ensureStream() {
        if (!context) {
            context = std::make_unique<QObject>();
            reconnectTimer = new QTimer(context.get());
            reconnectTimer->setSingleShot(true);
            std::weak_ptr<Impl> weak = weak_from_this();
            QObject::connect(reconnectTimer, &QTimer::timeout, context.get(), [weak] {
                if (auto self = weak.lock()) self->openStream();
            });
            silenceTimer = new QTimer(context.get());
            silenceTimer->setSingleShot(true);
            silenceTimer->setInterval(40000);  // the server sends something every 15 s
            QObject::connect(silenceTimer, &QTimer::timeout, context.get(), [weak] {
                if (auto self = weak.lock()) self->streamLost();
            });
            openStream();
        }
    }

    void openStream() {
        closeSocket();
        streamOrigin = servers->current();
        std::string token;
        try {
            token = tokens->idToken(*servers);
        } catch (const cloud::Exception&) {
        }
        std::weak_ptr<Impl> weak = weak_from_this();
        const bool https = streamOrigin.scheme() == QLatin1String("https");
#if QT_CONFIG(ssl)
        if (https) {
            auto* ssl = new QSslSocket(context.get());
            socket = ssl;
        }
#endif
        if (!socket) socket = new QTcpSocket(context.get());
        QObject::connect(socket, &QTcpSocket::readyRead, context.get(), [weak] {
            if (auto self = weak.lock()) self->onReadable();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, context.get(), [weak] {
            if (auto self = weak.lock()) self->streamLost();
        });
        QObject::connect(socket, &QTcpSocket::errorOccurred, context.get(), [weak](QAbstractSocket::SocketError) {
            if (auto self = weak.lock()) self->streamLost();
        });
        QByteArray request = "GET /documents/listen HTTP/1.1\r\nHost: " + streamOrigin.host().toUtf8() +
                             "\r\nAccept: text/event-stream\r\nAuthorization: Bearer " + QByteArray::fromStdString(token) + "\r\n\r\n";
        auto send = [weak, request] {
            if (auto self = weak.lock())
                if (self->socket) self->socket->write(request);
        };
        const quint16 port = static_cast<quint16>(streamOrigin.port(https ? 443 : 80));
#if QT_CONFIG(ssl)
        if (https) {
            auto* ssl = static_cast<QSslSocket*>(socket);
            QObject::connect(ssl, &QSslSocket::encrypted, context.get(), send);
            ssl->connectToHostEncrypted(streamOrigin.host(), port);
        } else
#endif
        {
            QObject::connect(socket, &QTcpSocket::connected, context.get(), send);
            socket->connectToHost(streamOrigin.host(), port);
        }
        silenceTimer->start();
    }

    void closeSocket() {
        if (socket) {
            QTcpSocket* s = socket;
            socket = nullptr;
            QObject::disconnect(s, nullptr, context.get(), nullptr);
            s->abort();
            s->deleteLater();
        }
        buffer.clear();
        headDone = false;
        streamId.clear();
    }

    void streamLost() {
        if (!socket) return;
        const bool hadStream = !streamId.empty();
        closeSocket();
        if (!hadStream) {
            ++failures;
            servers->failed(streamOrigin);
        } else {
            failures = 0;
        }
        // The registrations belonged to that stream; the next stream's "ready" makes them again.
        const int delay = std::min(2000, 100 * (1 << std::min(failures, 5)));
        reconnectTimer->start(delay);
    }

    void onReadable() {
        if (!socket) return;
        buffer += socket->readAll();
        silenceTimer->start();
        if (!headDone) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            if (!head.startsWith("HTTP/1.1 200") && !head.startsWith("HTTP/1.0 200")) {
                corvane::log::record("LocalCloud.client", "event stream refused: " + head.left(head.indexOf('\r')).toStdString(),
                                     corvane::log::kWarning);
                if (head.contains(" 401 ")) {
                    try {
                        tokens->refreshNow(*servers);
                    } catch (const cloud::Exception&) {
                    }
                }
                streamLost();
                return;
            }
            headDone = true;
        }
        for (;;) {
            const int end = buffer.indexOf("\n\n");
            if (end < 0) return;
            const QByteArray block = buffer.left(end);
            buffer.remove(0, end + 2);
            QByteArray event, data;
            for (const QByteArray& line : block.split('\n')) {
                if (line.startsWith("event: ")) event = line.mid(7);
                else if (line.startsWith("data: ")) data = line.mid(6);
            }
            if (event.isEmpty()) continue;  // a heartbeat
            try {
                onEvent(event, wire::decode(data));
            } catch (const std::exception& e) {
                corvane::log::record("LocalCloud.client", "bad event", corvane::log::kWarning, e.what());
            }
            if (!socket) return;
        }
    }

    void onEvent(const QByteArray& event, const Map& m) {
        if (event == "ready") {
            streamId = m.get("stream").stringOr("");
            failures = 0;
            // Every listener registers again on this stream, under a new id.
            auto all = std::move(listeners);
            listeners.clear();
            for (auto& [old, l] : all) registerOnStream(l);
            return;
        }
        const Value& idv = m.get("id");
        if (!idv.isInt()) return;
        auto it = listeners.find(idv.asInt());
        if (it == listeners.end()) return;
        std::shared_ptr<Listener> l = it->second;
        if (l->removed) return;
        if (event == "error") {
            listeners.erase(it);
            const cloud::Exception e(m.get("code").stringOr("internal"), m.get("message").stringOr(""));
            if (l->onError) l->onError(e);
            return;
        }
        if (event != "snapshot") return;
        if (!l->isQuery) {
            std::optional<Map> data;
            if (m.get("exists").isBool() && m.get("exists").asBool() && m.get("data").isMap()) data = m.get("data").asMap();
            if (l->delivered && l->lastDoc == data) return;
            l->delivered = true;
            l->lastDoc = data;
            const cloud::DocumentSnapshot snap(l->path, std::move(data));
            l->onDoc(snap);
            return;
        }
        if (std::optional<cloud::QuerySnapshot> snap = applyQueryEvent(l->querySpec, l->result, m)) l->onQuery(*snap);
    }

    void registerOnStream(const std::shared_ptr<Listener>& l) {
        if (streamId.empty()) {
            // Registered when the stream is ready.
            l->id = -(nextId++);
            listeners[l->id] = l;
            return;
        }
        l->id = nextId++;
        listeners[l->id] = l;
        l->result.restart();
        Map msg{{"stream", streamId}, {"id", l->id}};
        if (l->isQuery) {
            msg.set("query", wire::querySpecToMap(l->querySpec));
            msg.set("deltas", true);
        } else {
            msg.set("path", l->path);
        }
        try {
            const net::HttpResponse r = callWithStreamServer(QStringLiteral("/documents/listen/add"), wire::encode(msg));
            if (r.status == 200) return;
            auto e = wire::errorFromBody(r.body);
            if (e && (e->code() == "permission-denied" || e->code() == "invalid-argument" || e->code() == "unauthenticated")) {
                listeners.erase(l->id);
                if (l->onError) {
                    const cloud::Exception ex = *e;
                    QTimer::singleShot(0, context.get(), [l, ex] {
                        if (!l->removed && l->onError) l->onError(ex);
                    });
                }
                return;
            }
            // Anything else: the stream is probably going; the next "ready" registers it again.
        } catch (const cloud::Exception&) {
        }
    }

    // Registrations go to the server holding the stream.
    net::HttpResponse callWithStreamServer(const QString& path, const QByteArray& body) {
        if (!http || httpOrigin != streamOrigin) {
            http = std::make_unique<net::BlockingHttpClient>(streamOrigin);
            httpOrigin = streamOrigin;
        }
        std::string token = tokens->idToken(*servers);
        return http->post(path, body, wire::kContentType, {{"Authorization", "Bearer " + QByteArray::fromStdString(token)}});
    }

    void unregister(const std::shared_ptr<Listener>& l) {
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->second != l) continue;
            const std::int64_t id = it->first;
            listeners.erase(it);
            if (id > 0 && !streamId.empty() && socket) {
                try {
                    callWithStreamServer(QStringLiteral("/documents/listen/remove"), wire::encode(Map{{"stream", streamId}, {"id", id}}));
                } catch (const cloud::Exception&) {
                }
            }
            return;
        }
    }

    cloud::ListenerRegistration add(std::shared_ptr<Listener> l) {
        ensureStream();
        registerOnStream(l);
        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<Listener> wl = l;
        return cloud::ListenerRegistration([weak, wl] {
            auto self = weak.lock();
            auto listener = wl.lock();
            if (!self || !listener) return;
            // No callback runs after remove(), even for an event already read (the callbacks themselves
            // stay: remove() may be called from inside one).
            listener->removed = true;
            self->unregister(listener);
        });
    }
};

RemoteDocumentBackend::RemoteDocumentBackend(std::shared_ptr<ServerList> servers, std::shared_ptr<TokenCache> tokens)
    : d_(std::make_shared<Impl>()) {
    d_->servers = std::move(servers);
    d_->tokens = std::move(tokens);
}

RemoteDocumentBackend::~RemoteDocumentBackend() {
    d_->listeners.clear();
    d_->closeSocket();
    d_->context.reset();
}

bool RemoteDocumentBackend::streaming() const { return !d_->streamId.empty(); }

std::optional<Map> RemoteDocumentBackend::get(const std::string& path) { return d_->getVersioned(path).first; }

std::vector<cloud::DocumentSnapshot> RemoteDocumentBackend::query(const cloud::QuerySpec& querySpec) {
    Map r = d_->callOk(QStringLiteral("/documents/query"), Map{{"query", wire::querySpecToMap(querySpec)}});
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
    d_->callOk(QStringLiteral("/documents/commit"), Map{{"writes", std::move(w)}, {"reads", List{}}});
}

namespace {

std::string randomCommitId() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(32, 'x');
    auto* rng = QRandomGenerator::system();
    for (auto& c : id) c = kAlphabet[rng->bounded(62)];
    return id;
}

class VersionedReader : public cloud::TransactionReader {
public:
    explicit VersionedReader(RemoteDocumentBackend::Impl& d) : d_(d) {}
    std::optional<Map> get(const std::string& path) override {
        auto [data, version] = d_.getVersioned(path);
        reads_.emplace_back(Map{{"path", path}, {"version", version}});
        return data;
    }
    List takeReads() { return std::move(reads_); }

private:
    RemoteDocumentBackend::Impl& d_;
    List reads_;
};

}  // namespace

void RemoteDocumentBackend::runTransaction(const std::function<std::vector<cloud::DocumentWrite>(cloud::TransactionReader&)>& body,
                                           const cloud::TransactionOptions& options) {
    QDeadlineTimer deadline(options.timeout);
    auto wait = options.attemptWait;
    for (int attempt = 1;; ++attempt) {
        VersionedReader reader(*d_);
        std::vector<cloud::DocumentWrite> writes = body(reader);
        List reads = reader.takeReads();
        if (writes.empty()) return;  // nothing to commit: what was read is the result
        List w;
        for (const auto& x : writes) w.emplace_back(wire::writeToMap(x));
        // Sent again as it is when the answer gets lost: the server keeps a receipt of this id.
        const std::string commitId = randomCommitId();
        try {
            d_->callOk(QStringLiteral("/documents/commit"),
                       Map{{"writes", std::move(w)}, {"reads", std::move(reads)}, {"commitId", commitId}});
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
    auto l = std::make_shared<Impl::Listener>();
    l->path = path;
    l->onDoc = std::move(onNext);
    l->onError = std::move(onError);
    return d_->add(std::move(l));
}

cloud::ListenerRegistration RemoteDocumentBackend::listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                                               cloud::ErrorListener onError) {
    cloud::validateQuery(querySpec);
    auto l = std::make_shared<Impl::Listener>();
    l->isQuery = true;
    l->querySpec = querySpec;
    l->onQuery = std::move(onNext);
    l->onError = std::move(onError);
    return d_->add(std::move(l));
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
    if (!options.caFile.isEmpty()) trustCertificates(options.caFile);
    rc->servers_ = std::make_shared<ServerList>(options.servers);
    rc->tokens_ = std::make_shared<TokenCache>();
    rc->documents_ = std::make_shared<RemoteDocumentBackend>(rc->servers_, rc->tokens_);
    rc->firestore_ = std::make_unique<cloud::Firestore>(rc->documents_);
    const QString sessionFile = options.sessionFile.isEmpty()
                                    ? QDir(corvane::InstallationSettings::dataDir()).filePath(QStringLiteral("auth-session.json"))
                                    : options.sessionFile;
    rc->auth_ = std::make_unique<cloud::Auth>(std::make_shared<RemoteAuthBackend>(rc->servers_, rc->tokens_), sessionFile);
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
    if (settings.functionsBaseUrl.isEmpty()) settings.functionsBaseUrl = rc->functionsBaseUrl();
    if (settings.releaseManifestUrl.isEmpty()) settings.releaseManifestUrl = rc->releaseManifestUrl();
    corvane::log::record("LocalCloud.client", "cloud at " + rc->servers_->current().toString().toStdString());
    RemoteCloud* raw = rc.release();
    if (QCoreApplication::instance()) raw->setParent(QCoreApplication::instance());
    g_running = raw;
    co_return raw;
}

RemoteCloud::~RemoteCloud() {
    if (installed_) releaseProcessInstances(firestore_.get(), auth_.get());
    auth_.reset();
    firestore_.reset();
    documents_.reset();
}

QString RemoteCloud::functionsBaseUrl() const { return servers_->current().toString() + QStringLiteral("/functions"); }

QString RemoteCloud::releaseManifestUrl() const {
    return servers_->current().toString() + QStringLiteral("/corvane-releases/windows/latest.json");
}

}  // namespace localcloud
