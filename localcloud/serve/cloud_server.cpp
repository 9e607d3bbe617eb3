#include "localcloud/serve/cloud_server.h"

#include "cloud/document_rules.h"
#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/auth/local_auth_backend.h"
#include "localcloud/functions/function_call.h"
#include "localcloud/functions/function_registry.h"
#include "localcloud/net/wire.h"
#include "localcloud/serve/access_rules.h"
#include "localcloud/server/routes.h"
#include "localcloud/store/open_store.h"
#include "localcloud/store/postgres_store.h"
#include "platform/installation_settings.h"
#include "platform/log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;
using net::HttpExchange;
using net::HttpRequest;

std::optional<std::string> listenRefusal(const QHostAddress& address, bool hasCertificate) {
    if (address.isLoopback() || hasCertificate) return std::nullopt;
    return "Un servidor que escucha en " + address.toString().toStdString() +
           " (no solo en este equipo) necesita --tls-cert y --tls-key.";
}

namespace {

const std::string kLogName = "LocalCloud.serve";
using functioncall::kSessionExpired;
using functioncall::loggablePath;

std::string randomId(int n) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(static_cast<std::size_t>(n), 'x');
    auto* rng = QRandomGenerator::system();
    for (auto& c : id) c = kAlphabet[rng->bounded(62)];
    return id;
}

}  // namespace

struct CloudServer::Impl {
    struct Listener {
        cloud::ListenerRegistration registration;
    };
    struct Stream {
        std::string uid;
        QByteArray authorization;  // the bearer token the stream was opened with, checked again while it lasts
        std::shared_ptr<HttpExchange> exchange;
        std::map<std::int64_t, std::unique_ptr<Listener>> listeners;
    };
    struct CachedScope {
        access::CallerScope scope;
        std::chrono::steady_clock::time_point until;
    };

    ServeOptions options;
    std::shared_ptr<cloud::DocumentBackend> store;
    std::unique_ptr<cloud::Firestore> db;
    std::shared_ptr<AuthProvider> provider;
    std::shared_ptr<LocalAuthBackend> authBackend;
    FunctionRegistry registry;
    net::Router router;
    std::unique_ptr<net::HttpServer> http;
    QString releasesDir;
    std::map<std::string, std::unique_ptr<Stream>> streams;
    std::map<std::string, CachedScope> scopes;
    QPointer<CloudServer> owner;

    // ---- replies ----------------------------------------------------------------------------------

    void log(const HttpRequest& req, int status, const std::string& uid, const QElapsedTimer& t) {
        routes::logRequest(kLogName, req, status, uid, t);
    }

    void replyError(const std::shared_ptr<HttpExchange>& ex, const std::string& code, const std::string& message) {
        ex->reply(wire::statusForCode(code), wire::errorBody(code, message), wire::kContentType);
    }

    void replyJson(const std::shared_ptr<HttpExchange>& ex, int status, const Json& body,
                   const HttpExchange::Headers& extra = {}) {
        routes::replyJson(ex, status, body, extra);
    }

    // ---- callers ----------------------------------------------------------------------------------

    std::optional<IdTokenClaims> caller(const HttpRequest& req) {
        return functioncall::bearerCaller(req.header("authorization"), *provider);
    }

    const access::CallerScope& scopeOf(const std::string& uid) {
        const auto now = std::chrono::steady_clock::now();
        auto it = scopes.find(uid);
        if (it != scopes.end() && it->second.until > now) return it->second.scope;
        if (scopes.size() > 10000) scopes.clear();
        CachedScope& c = scopes[uid];
        c.scope = access::loadScope(*store, uid);
        c.until = now + std::chrono::milliseconds(options.scopeCacheMillis);
        return c.scope;
    }

    // ---- routing ----------------------------------------------------------------------------------

    // The functions and the release files are the route families both servers share (server/routes.h);
    // /auth and /documents are this server's own, and what no route takes is answered here too.
    void addRoutes() {
        const routes::ServerParts parts{registry, *db, *provider, releasesDir, kLogName};
        routes::addFunctionRoutes(router, parts);
        routes::addReleaseRoutes(router, parts);
        auto own = [this](HttpRequest req, std::shared_ptr<HttpExchange> ex) { handle(std::move(req), std::move(ex)); };
        router.add(QStringLiteral("/auth/"), own);
        router.add(QStringLiteral("/documents/"), own);
        router.setNotFound(own);
    }

    void handle(HttpRequest req, std::shared_ptr<HttpExchange> ex) {
        QElapsedTimer timer;
        timer.start();
        std::string uid;
        try {
            if (req.path.startsWith(QStringLiteral("/auth/"))) {
                handleAuth(req, ex, timer);
                return;
            }
            if (req.path.startsWith(QStringLiteral("/documents/"))) {
                const auto claims = caller(req);
                if (!claims) {
                    replyError(ex, "unauthenticated", kSessionExpired);
                } else {
                    uid = claims->uid;
                    handleDocuments(req, ex, *claims);
                }
            } else {
                replyError(ex, "not-found", "No encontrado.");
            }
        } catch (const cloud::Exception& e) {
            replyError(ex, e.code(), e.message());
        } catch (const std::exception& e) {
            corvane::log::record("LocalCloud.serve", loggablePath(req.path) + " failed", corvane::log::kError, e.what());
            replyError(ex, "internal", "Error interno.");
        }
        log(req, ex->status(), uid, timer);
    }

    // ---- auth -------------------------------------------------------------------------------------

    void handleAuth(const HttpRequest& req, const std::shared_ptr<HttpExchange>& ex, QElapsedTimer timer) {
        if (req.method != "POST") {
            replyError(ex, "invalid-argument", "Método no permitido.");
            log(req, ex->status(), {}, timer);
            return;
        }
        std::variant<Json, functioncall::Refusal> body = functioncall::parseBody(req.body);
        if (!std::holds_alternative<Json>(body)) {
            replyError(ex, "invalid-argument", "La solicitud debe ser un objeto JSON.");
            log(req, ex->status(), {}, timer);
            return;
        }
        runAuth(req, ex, std::move(std::get<Json>(body)), timer);
    }

    static Json tokenJson(const cloud::TokenReply& r) {
        return Json{{"uid", r.uid}, {"email", r.email}, {"idToken", r.idToken}, {"refreshToken", r.refreshToken}, {"expiresIn", r.expiresIn}};
    }

    QCoro::Task<void> runAuth(HttpRequest req, std::shared_ptr<HttpExchange> ex, Json body, QElapsedTimer timer) {
        QPointer<CloudServer> alive = owner;
        auto backend = authBackend;
        const std::string op = req.path.mid(6).toStdString();
        auto text = [&](const char* key) { return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string(); };
        int status = 200;
        Json reply;
        try {
            if (op == "signUp" || op == "signInWithPassword") {
                std::string email = text("email");
                std::string password = text("password");
                QCoro::Task<cloud::TokenReply> task =
                    op == "signUp" ? backend->signUp(std::move(email), std::move(password))
                                   : backend->signInWithPassword(std::move(email), std::move(password));
                const cloud::TokenReply r = co_await std::move(task);
                reply = tokenJson(r);
            } else if (op == "token") {
                if (text("grant_type") != "refresh_token") throw cloud::AuthException("invalid-refresh-token", "grant_type");
                std::string refresh = text("refresh_token");
                const cloud::TokenReply r = co_await backend->refreshIdToken(std::move(refresh));
                reply = tokenJson(r);
            } else if (op == "signOut") {
                std::string refresh = text("refresh_token");
                co_await backend->signOut(std::move(refresh));
                reply = Json::object();
            } else {
                throw cloud::AuthException("operation-not-allowed", "Operación no disponible.");
            }
        } catch (const cloud::AuthException& e) {
            status = AuthProvider::httpStatus(e.code());
            reply = Json{{"error", {{"code", e.code()}, {"message", e.message()}}}};
        } catch (const std::exception&) {
            status = 400;
            reply = Json{{"error", {{"code", "unknown"}, {"message", "Error interno."}}}};
        }
        if (!alive) co_return;
        replyJson(ex, status, reply);
        // Never the body: it holds passwords and tokens.
        log(req, status, {}, timer);
    }

    // ---- documents --------------------------------------------------------------------------------

    static const std::string& textOf(const Map& m, const char* key) {
        const Value* v = m.find(key);
        if (!v || !v->isString()) throw cloud::Exception("invalid-argument", std::string("Falta ") + key + ".");
        return v->asString();
    }

    void handleDocuments(const HttpRequest& req, const std::shared_ptr<HttpExchange>& ex, const IdTokenClaims& claims) {
        const QString op = req.path.mid(QStringLiteral("/documents/").size());
        if (op == QLatin1String("listen")) {
            if (req.method != "GET") throw cloud::Exception("invalid-argument", "Método no permitido.");
            openStream(ex, claims.uid, req.header("authorization"));
            return;
        }
        if (req.method != "POST") throw cloud::Exception("invalid-argument", "Método no permitido.");
        if (auto why =
                wire::textRefusal(std::string_view(req.body.constData(), static_cast<std::size_t>(req.body.size()))))
            throw cloud::Exception("invalid-argument", *why);
        const Map in = wire::decode(req.body);
        const access::CallerScope& scope = scopeOf(claims.uid);
        if (op == QLatin1String("get")) {
            const std::string& path = textOf(in, "path");
            cloud::validatePath(path, true);
            auto data = store->get(path);
            // The same refusal whether or not the document exists.
            if (access::getRefusal(scope, path, data)) refuse();
            Map out{{"exists", data.has_value()}, {"version", wire::versionOf(data)}};
            out.set("data", data ? Value(std::move(*data)) : Value());
            ex->reply(200, wire::encode(out), wire::kContentType);
        } else if (op == QLatin1String("query")) {
            const Value* q = in.find("query");
            if (!q || !q->isMap()) throw cloud::Exception("invalid-argument", "Falta query.");
            const cloud::QuerySpec querySpec = wire::querySpecFromMap(q->asMap());
            cloud::validateQuery(querySpec);
            if (auto why = access::queryRefusal(scope, querySpec, lookup())) refuse(*why);
            // Written piece by piece: copying every document into one message map first costs as much as
            // the query itself.
            QByteArray out = "{\"docs\":[";
            bool first = true;
            for (const auto& d : store->query(querySpec)) {
                if (!first) out += ',';
                first = false;
                out += "{\"path\":";
                out += QByteArray::fromStdString(Json(d.path()).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
                out += ",\"data\":";
                out += QByteArray::fromStdString(wire::encodeFields(d.data()));
                out += '}';
            }
            out += "]}";
            ex->reply(200, out, wire::kContentType);
        } else if (op == QLatin1String("commit")) {
            commit(in, scope);
            ex->reply(200, wire::encode(Map{}), wire::kContentType);
        } else if (op == QLatin1String("listen/add")) {
            addListener(in, claims.uid, scope);
            ex->reply(200, wire::encode(Map{}), wire::kContentType);
        } else if (op == QLatin1String("listen/remove")) {
            const std::string& id = textOf(in, "stream");
            auto it = streams.find(id);
            const Value* n = in.find("id");
            if (it != streams.end() && it->second->uid == claims.uid && n && n->isInt()) it->second->listeners.erase(n->asInt());
            ex->reply(200, wire::encode(Map{}), wire::kContentType);
        } else {
            throw cloud::Exception("not-found", "No encontrado.");
        }
    }

    access::Lookup lookup() {
        return [store = store](const std::string& path) { return store->get(path); };
    }

    [[noreturn]] static void refuse(const std::string& why = {}) {
        throw cloud::Exception("permission-denied",
                               "Missing or insufficient permissions." + (why.empty() ? std::string() : " (" + why + ")"));
    }

    void commit(const Map& in, const access::CallerScope& scope) {
        std::vector<cloud::DocumentWrite> writes;
        if (const Value* w = in.find("writes"); w && w->isList()) {
            for (const Value& e : w->asList()) {
                if (!e.isMap()) throw cloud::Exception("invalid-argument", "Escritura inválida.");
                writes.push_back(wire::writeFromMap(e.asMap()));
                cloud::validateDocumentData(writes.back().data);
            }
        }
        std::vector<std::pair<std::string, std::string>> reads;
        if (const Value* r = in.find("reads"); r && r->isList()) {
            for (const Value& e : r->asList()) {
                if (!e.isMap()) throw cloud::Exception("invalid-argument", "Lectura inválida.");
                const std::string& path = textOf(e.asMap(), "path");
                cloud::validatePath(path, true);
                reads.emplace_back(path, textOf(e.asMap(), "version"));
            }
        }
        if (writes.size() > 500) throw cloud::Exception("invalid-argument", "Demasiadas escrituras en una operación.");
        std::string receipt;
        if (const Value* id = in.find("commitId"); id && id->isString()) {
            static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9]{16,64}$"));
            if (!safe.match(QString::fromStdString(id->asString())).hasMatch())
                throw cloud::Exception("invalid-argument", "commitId inválido.");
            receipt = std::string(wire::kReceipts) + "/" + id->asString();
        }
        cloud::TransactionOptions options;
        options.maxAttempts = 10;
        options.timeout = std::chrono::milliseconds(10000);
        store->runTransaction(
            [&](cloud::TransactionReader& reader) -> std::vector<cloud::DocumentWrite> {
                // The same commit again (its answer was lost): done already.
                if (!receipt.empty() && reader.get(receipt)) return {};
                for (const auto& [path, version] : reads) {
                    if (wire::versionOf(reader.get(path)) != version)
                        throw cloud::Exception("aborted", "El documento " + path + " cambió; se reintenta la transacción.");
                }
                // Each write is checked against the document as it will be when the write applies.
                std::map<std::string, std::optional<Map>> current;
                for (const auto& w : writes) {
                    auto it = current.find(w.path);
                    if (it == current.end()) it = current.emplace(w.path, reader.get(w.path)).first;
                    const std::optional<Map> before = it->second;
                    std::optional<Map> after = cloud::applyWrite(before, w);
                    if (auto why = access::writeRefusal(scope, w.path, before, after)) refuse(*why);
                    it->second = std::move(after);
                }
                if (receipt.empty()) return writes;
                std::vector<cloud::DocumentWrite> all = writes;
                all.push_back(cloud::DocumentWrite{cloud::DocumentWrite::Kind::Set, receipt,
                                                   Map{{"createdAt", cloud::Timestamp::now()}}});
                return all;
            },
            options);
    }

    // Receipts only matter while a terminal may still send the same commit again.
    void dropOldReceipts() {
        cloud::QuerySpec q;
        q.collectionPath = wire::kReceipts;
        q.filters.push_back(cloud::Filter{"createdAt", cloud::Op::Lt, cloud::Timestamp{cloud::Timestamp::now().micros - 3600LL * 1000000}});
        q.limit = 5000;
        std::vector<cloud::DocumentWrite> gone;
        for (const auto& d : store->query(q)) gone.push_back(cloud::DocumentWrite{cloud::DocumentWrite::Kind::Delete, d.path(), {}});
        if (!gone.empty()) store->commit(gone);
    }

    // ---- live listeners ---------------------------------------------------------------------------

    void openStream(const std::shared_ptr<HttpExchange>& ex, const std::string& uid, const QByteArray& authorization) {
        const std::string id = randomId(24);
        auto s = std::make_unique<Stream>();
        s->uid = uid;
        s->authorization = authorization;
        s->exchange = ex;
        streams[id] = std::move(s);
        ex->startStream();
        ex->send("ready", wire::encode(Map{{"stream", id}}));
        QPointer<CloudServer> alive = owner;
        ex->onClosed([this, alive, id] {
            if (!alive) return;
            // Deferred: the registrations must not go from inside the store's or the socket's callback.
            QMetaObject::invokeMethod(
                owner.data(), [this, alive, id] {
                    if (alive) streams.erase(id);
                },
                Qt::QueuedConnection);
        });
    }

    void sendListenerError(const std::string& streamId, std::int64_t listenerId, const std::string& code, const std::string& message) {
        auto it = streams.find(streamId);
        if (it == streams.end()) return;
        it->second->exchange->send("error", wire::encode(Map{{"id", listenerId}, {"code", code}, {"message", message}}));
        // Dropped after this callback returns.
        QPointer<CloudServer> alive = owner;
        QMetaObject::invokeMethod(
            owner.data(), [this, alive, streamId, listenerId] {
                if (!alive) return;
                auto s = streams.find(streamId);
                if (s != streams.end()) s->second->listeners.erase(listenerId);
            },
            Qt::QueuedConnection);
    }

    // A stream lives as long as the token it was opened with: a disabled account, a changed password or an
    // expired token ends it (the terminal then connects again with a current token, or signs out).
    void endRevokedStreams() {
        std::vector<std::shared_ptr<HttpExchange>> ended;
        for (auto it = streams.begin(); it != streams.end();) {
            if (functioncall::bearerCaller(it->second->authorization, *provider)) {
                ++it;
                continue;
            }
            ended.push_back(it->second->exchange);
            it = streams.erase(it);
        }
        for (const auto& ex : ended) ex->close();
    }

    void addListener(const Map& in, const std::string& uid, const access::CallerScope& scopeNow) {
        const std::string streamId = textOf(in, "stream");
        auto it = streams.find(streamId);
        if (it == streams.end() || it->second->uid != uid) throw cloud::Exception("not-found", "El canal de escucha ya no existe.");
        const Value* n = in.find("id");
        if (!n || !n->isInt()) throw cloud::Exception("invalid-argument", "Falta id.");
        const std::int64_t listenerId = n->asInt();
        if (it->second->listeners.size() >= 1000) throw cloud::Exception("resource-exhausted", "Demasiados oyentes.");
        auto listener = std::make_unique<Listener>();
        Listener* raw = listener.get();
        Stream* stream = it->second.get();

        auto onError = [this, streamId, listenerId](const cloud::Exception& e) { sendListenerError(streamId, listenerId, e.code(), e.message()); };
        if (const Value* p = in.find("path"); p && p->isString()) {
            const std::string path = p->asString();
            cloud::validatePath(path, true);
            // Decided now, as a get would be; a document that later leaves the caller's reach ends the listener.
            if (access::getRefusal(scopeNow, path, store->get(path))) refuse();
            raw->registration = store->listenDocument(
                path,
                [this, streamId, listenerId, uid, stream](const cloud::DocumentSnapshot& snap) {
                    if (snap.exists() && !access::mayRead(scopeOf(uid), snap.path(), snap.data()))
                        return sendListenerError(streamId, listenerId, "permission-denied", "Missing or insufficient permissions.");
                    Map out{{"id", listenerId}, {"exists", snap.exists()}};
                    out.set("data", snap.exists() ? Value(snap.data()) : Value());
                    stream->exchange->send("snapshot", wire::encode(out));
                },
                onError);
        } else if (const Value* q = in.find("query"); q && q->isMap()) {
            const cloud::QuerySpec querySpec = wire::querySpecFromMap(q->asMap());
            cloud::validateQuery(querySpec);
            if (auto why = access::queryRefusal(scopeNow, querySpec, lookup())) refuse(*why);
            // A terminal that orders the result itself gets only the changes (see wire.h).
            const bool deltas = in.get("deltas").boolOr(false);
            raw->registration = store->listenQuery(
                querySpec,
                [this, streamId, listenerId, uid, stream, querySpec, deltas](const cloud::QuerySnapshot& snap) {
                    // Memberships may have changed since the listener was added.
                    if (access::queryRefusal(scopeOf(uid), querySpec, lookup()))
                        return sendListenerError(streamId, listenerId, "permission-denied",
                                                 "Missing or insufficient permissions.");
                    Map out{{"id", listenerId}};
                    List order;
                    if (!deltas)
                        for (const auto& d : snap.docs()) order.emplace_back(d.path());
                    List changes;
                    for (const auto& c : snap.docChanges()) {
                        Map ch{{"type", c.type == cloud::ChangeType::Added      ? "added"
                                        : c.type == cloud::ChangeType::Modified ? "modified"
                                                                                : "removed"},
                               {"path", c.doc.path()}};
                        if (c.type != cloud::ChangeType::Removed) ch.set("data", c.doc.data());
                        changes.emplace_back(std::move(ch));
                    }
                    if (deltas)
                        out.set("size", static_cast<std::int64_t>(snap.size()));
                    else
                        out.set("order", std::move(order));
                    out.set("changes", std::move(changes));
                    stream->exchange->send("snapshot", wire::encode(out));
                },
                onError);
        } else {
            throw cloud::Exception("invalid-argument", "Falta path o query.");
        }
        stream->listeners[listenerId] = std::move(listener);
    }
};

CloudServer::CloudServer() : d_(std::make_unique<Impl>()) {}

CloudServer::~CloudServer() {
    d_->streams.clear();
    d_->http.reset();
}

std::unique_ptr<CloudServer> CloudServer::start(ServeOptions options) {
    const bool hasCert = !options.certificateFile.isEmpty() && !options.privateKeyFile.isEmpty();
    if (auto why = listenRefusal(options.address, hasCert)) throw cloud::Exception("invalid-argument", *why);
    if (options.storeFile.isEmpty()) throw cloud::Exception("invalid-argument", "Falta el almacén (--store).");

    std::unique_ptr<CloudServer> server(new CloudServer());
    Impl& d = *server->d_;
    d.owner = server.get();
    d.options = options;
    const bool postgres = isPostgresAddress(options.storeFile.toStdString());
    checkStoreAddress(options.storeFile);
    // Accounts and the signing secret live in the store itself: every server of one store, on any computer,
    // accepts the same accounts.
    const QString storeDir = postgres
                                 ? QDir(corvane::InstallationSettings::dataDir()).filePath(QStringLiteral("localcloud"))
                                 : QFileInfo(options.storeFile).absolutePath();
    if (!postgres) QDir().mkpath(storeDir);
    d.store = openStore(options.storeFile);
    d.db = std::make_unique<cloud::Firestore>(d.store);
    const QString legacySecret = !options.secretFile.isEmpty() ? options.secretFile
                                 : postgres                    ? QString()
                                            : QDir(storeDir).filePath(QStringLiteral("jwt-secret.bin"));
    d.provider = std::make_shared<AuthProvider>(options.storeFile.toStdString(), legacySecret.toStdString());
    d.authBackend = std::make_shared<LocalAuthBackend>(d.provider);
    registerAllFunctions(d.registry);
    d.releasesDir = options.releasesDir.isEmpty() ? QDir(storeDir).filePath(QStringLiteral("releases")) : options.releasesDir;

    Impl* impl = &d;
    d.addRoutes();
    d.http = std::make_unique<net::HttpServer>(d.router.handler(), options.limits);
    if (hasCert) d.http->useTls(options.certificateFile, options.privateKeyFile);
    d.http->start(options.address, options.port);
    auto* sweep = new QTimer(server.get());
    QObject::connect(sweep, &QTimer::timeout, server.get(), [impl] {
        try {
            impl->dropOldReceipts();
        } catch (const std::exception& e) {
            corvane::log::record("LocalCloud.serve", "old commit receipts stay", corvane::log::kWarning, e.what());
        }
    });
    sweep->start(10 * 60 * 1000);
    auto* revocation = new QTimer(server.get());
    QObject::connect(revocation, &QTimer::timeout, server.get(), [impl] {
        try {
            impl->endRevokedStreams();
        } catch (const std::exception& e) {
            corvane::log::record("LocalCloud.serve", "stream check failed", corvane::log::kWarning, e.what());
        }
    });
    revocation->start(1000);
    corvane::log::record("LocalCloud.serve", "serving " + server->origin().toStdString());
    return server;
}

quint16 CloudServer::port() const { return d_->http->serverPort(); }

QString CloudServer::origin() const {
    QHostAddress a = d_->http->serverAddress();
    QString host = a == QHostAddress::Any || a == QHostAddress::AnyIPv4 ? QStringLiteral("127.0.0.1") : a.toString();
    if (a.protocol() == QAbstractSocket::IPv6Protocol && a != QHostAddress::Any) host = "[" + host + "]";
    return QStringLiteral("%1://%2:%3").arg(d_->http->tls() ? QStringLiteral("https") : QStringLiteral("http"), host).arg(port());
}

net::HttpServer& CloudServer::http() { return *d_->http; }
cloud::Firestore& CloudServer::firestore() { return *d_->db; }
AuthProvider& CloudServer::authProvider() { return *d_->provider; }
int CloudServer::streamCount() const { return static_cast<int>(d_->streams.size()); }
int CloudServer::listenerCount() const {
    int n = 0;
    for (const auto& [id, s] : d_->streams) n += static_cast<int>(s->listeners.size());
    return n;
}

}  // namespace localcloud
