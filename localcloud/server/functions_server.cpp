#include "localcloud/server/functions_server.h"

#include "cloud/value_json.h"
#include "localcloud/auth/auth_provider.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QAbstractHttpServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslKey>
#endif

namespace localcloud {

FunctionReply FunctionReply::failure(ErrorStyle style, int status, const std::string& message) {
    if (style == ErrorStyle::ErrorStatus) return {status, Json{{"error", Json{{"status", errorStatusName(status)}, {"message", message}}}}};
    return {status, Json{{"success", false}, {"message", message}}};
}

std::string errorStatusName(int httpStatus) {
    switch (httpStatus) {
        case 400: return "INVALID_ARGUMENT";
        case 401: return "UNAUTHENTICATED";
        case 403: return "PERMISSION_DENIED";
        case 404: return "NOT_FOUND";
        case 405: return "INVALID_ARGUMENT";
        case 409: return "FAILED_PRECONDITION";
        case 413: return "INVALID_ARGUMENT";
        case 429: return "RESOURCE_EXHAUSTED";
        case 503: return "UNAVAILABLE";
        default: return httpStatus >= 500 ? "INTERNAL" : "UNKNOWN";
    }
}

namespace {

const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Unknown";
    }
}

const char* methodName(QHttpServerRequest::Method m) {
    switch (m) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Head: return "HEAD";
        case QHttpServerRequest::Method::Options: return "OPTIONS";
        case QHttpServerRequest::Method::Patch: return "PATCH";
        case QHttpServerRequest::Method::Connect: return "CONNECT";
        case QHttpServerRequest::Method::Trace: return "TRACE";
        default: return "UNKNOWN";
    }
}

const QByteArray kJsonType = "application/json; charset=utf-8";

// What a log line may show of a path: printable ASCII, bounded.
std::string loggablePath(const QString& path) {
    std::string out;
    for (QChar c : path.left(200)) out += (c.unicode() >= 0x21 && c.unicode() < 0x7f) ? static_cast<char>(c.unicode()) : '?';
    return out;
}

// Deepest nesting of arrays and objects a function body may have.
constexpr int kMaxBodyDepth = 32;

// Whether the JSON text nests arrays and objects deeper than `limit`, counted without building anything
// (brackets inside strings do not count). Malformed text is left to the parser.
bool nestedDeeperThan(const QByteArray& text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > limit) return true;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return false;
}

}  // namespace

struct FunctionsServer::Tls {
#if QT_CONFIG(ssl)
    QSslCertificate certificate;
    QSslKey key;
#endif
};

// The HTTP side, on the server's own thread.
class FunctionsServer::Http : public QAbstractHttpServer {
public:
    explicit Http(FunctionsServer& owner) : owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Incoming;
    QCoro::Task<void> runFunction(std::shared_ptr<Incoming> in, const FunctionEntry* entry, FunctionContext ctx, Json body);
    void serveRelease(const std::shared_ptr<Incoming>& in);
    void reply(const std::shared_ptr<Incoming>& in, int status, const QByteArray& body, const QByteArray& contentType,
               const std::vector<std::pair<QByteArray, QByteArray>>& extraHeaders = {});
    void replyJson(const std::shared_ptr<Incoming>& in, int status, const Json& body,
                   const std::vector<std::pair<QByteArray, QByteArray>>& extraHeaders = {});

    FunctionsServer& owner_;
};

// What a request leaves behind once the Qt request object is gone: enough to answer and log it.
struct FunctionsServer::Http::Incoming {
    QPointer<QTcpSocket> socket;
    QString method;
    QString path;
    bool closeAfter = false;
    std::string uid;
    QElapsedTimer timer;
    QByteArray body;
    QByteArray authorization;
    std::map<std::string, std::string> headers;
};

FunctionsServer::FunctionsServer(FunctionRegistry registry, cloud::Firestore& db, AuthProvider& auth, QString releasesDir,
                                 QObject* parent)
    : QObject(parent), registry_(std::move(registry)), db_(db), auth_(auth), releasesDir_(std::move(releasesDir)) {}

FunctionsServer::~FunctionsServer() { stop(); }

quint16 FunctionsServer::start(quint16 port) {
    if (thread_) return port_;
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("corvane-functions"));
    thread_->start();
    anchor_ = new QObject;
    anchor_->moveToThread(thread_.get());

    if (!tlsSetup_) {
        // Making the HTTP server initialises Qt's TLS back-end (OpenSSL, the system's certificates) even for
        // plain HTTP, which takes longer than the rest of the local cloud's start; the program's first frame
        // waits for this call. So the socket listens here, which gives the port at once, and the server is
        // made on its own thread, where it takes the socket over. Until then the socket accepts nothing:
        // a connection that comes early waits in the system's backlog.
        auto* tcp = new QTcpServer;
        if (!tcp->listen(QHostAddress::LocalHost, port)) {
            delete tcp;
            stop();
            throw cloud::Exception("unavailable", "El servidor local no pudo escuchar en 127.0.0.1.");
        }
        tcp->pauseAccepting();
        port_ = tcp->serverPort();
        tcp->moveToThread(thread_.get());
        QMetaObject::invokeMethod(
            anchor_,
            [this, tcp] {
                http_ = new Http(*this);
                http_->bind(tcp);
                tcp->resumeAccepting();
            },
            Qt::QueuedConnection);
        return port_;
    }

    quint16 listening = 0;
    QMetaObject::invokeMethod(
        anchor_,
        [this, port, &listening] {
            http_ = new Http(*this);
#if QT_CONFIG(ssl)
            http_->sslSetup(tlsSetup_->certificate, tlsSetup_->key);
#endif
            listening = http_->listen(QHostAddress::LocalHost, port);
        },
        Qt::BlockingQueuedConnection);
    if (listening == 0) {
        stop();
        throw cloud::Exception("unavailable", "El servidor local no pudo escuchar en 127.0.0.1.");
    }
    port_ = listening;
    return port_;
}

void FunctionsServer::stop() {
    if (!thread_) return;
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        // Sockets and pending replies belong to the server's thread: they go there (after the server is made,
        // when that is still queued).
        QMetaObject::invokeMethod(anchor_, [this] { delete std::exchange(http_, nullptr); }, Qt::BlockingQueuedConnection);
    }
    thread_->quit();
    thread_->wait();
    thread_.reset();
    delete std::exchange(http_, nullptr);  // the application is going away: its thread has ended, nothing else touches it
    delete std::exchange(anchor_, nullptr);
}

void FunctionsServer::useTls(const QString& certificateFile, const QString& privateKeyFile) {
#if QT_CONFIG(ssl)
    QFile certFile(certificateFile), keyFile(privateKeyFile);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        throw cloud::Exception("invalid-argument", "No se pudo leer el certificado o la llave del servidor local.");
    QSslCertificate cert(&certFile, QSsl::Pem);
    QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) {
        keyFile.seek(0);
        key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    }
    if (cert.isNull() || key.isNull())
        throw cloud::Exception("invalid-argument", "El certificado o la llave del servidor local no son válidos.");
    tlsSetup_ = std::make_unique<Tls>(Tls{cert, key});
    tls_ = true;
#else
    Q_UNUSED(certificateFile);
    Q_UNUSED(privateKeyFile);
    throw cloud::Exception("invalid-argument", "Esta compilación no admite HTTPS.");
#endif
}

QString FunctionsServer::origin() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

QString FunctionsServer::functionsBaseUrl() const { return origin() + QStringLiteral("/functions"); }

QString FunctionsServer::releaseManifestUrl() const { return origin() + QStringLiteral("/corvane-releases/windows/latest.json"); }

bool FunctionsServer::Http::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    auto in = std::make_shared<Incoming>();
    in->timer.start();
    in->socket = socket;
    in->method = QString::fromLatin1(methodName(request.method()));
    in->path = request.url().path();
    for (const auto& [name, value] : request.headers()) {
        const QByteArray lower = name.toLower();
        if (lower == "authorization") {
            in->authorization = value;
            continue;
        }
        if (lower == "connection" && value.toLower().contains("close")) in->closeAfter = true;
        in->headers[lower.toStdString()] = value.toStdString();
    }

    static const QString kFunctions = QStringLiteral("/functions/");
    static const QString kReleases = QStringLiteral("/corvane-releases/windows/");

    if (in->path.startsWith(kReleases)) {
        if (request.method() != QHttpServerRequest::Method::Get) {
            replyJson(in, 405, Json{{"success", false}, {"message", "Método no permitido."}}, {{"Allow", "GET"}});
            return true;
        }
        serveRelease(in);
        return true;
    }

    if (!in->path.startsWith(kFunctions)) {
        replyJson(in, 404, Json{{"success", false}, {"message", "No encontrado."}});
        return true;
    }

    const QString name = in->path.mid(kFunctions.size());
    const FunctionEntry* entry = name.contains(QLatin1Char('/')) ? nullptr : owner_.registry_.find(name.toStdString());
    const ErrorStyle style = entry ? entry->errorStyle : ErrorStyle::SuccessMessage;
    auto failure = [&](int status, const std::string& message, std::vector<std::pair<QByteArray, QByteArray>> extra = {}) {
        const auto r = FunctionReply::failure(style, status, message);
        replyJson(in, r.status, r.body, extra);
        return true;
    };

    if (request.method() != QHttpServerRequest::Method::Post) return failure(405, "Método no permitido.", {{"Allow", "POST"}});
    if (!entry) return failure(404, "Función no encontrada.");
    in->body = request.body();
    if (in->body.size() > owner_.maxBodyBytes_.load()) return failure(413, "La solicitud es demasiado grande.");

    const QByteArray auth = in->authorization.trimmed();
    std::optional<IdTokenClaims> claims;
    if (auth.size() > 7 && auth.left(7).toLower() == "bearer ") claims = owner_.auth_.verifyIdToken(auth.mid(7).trimmed().toStdString());
    in->authorization.clear();
    if (!claims) return failure(401, kSessionExpired);
    in->uid = claims->uid;

    // A deeply nested body would exhaust the stack of whatever walks it; refuse it before parsing.
    if (nestedDeeperThan(in->body, kMaxBodyDepth)) {
        in->body.clear();
        return failure(400, "La solicitud está anidada demasiado profundo.");
    }
    Json body = Json::parse(in->body.constBegin(), in->body.constEnd(), nullptr, false);
    in->body.clear();
    if (body.is_discarded() || !body.is_object()) return failure(400, "La solicitud debe ser un objeto JSON.");

    FunctionContext ctx{Caller{claims->uid, claims->email}, owner_.db_, owner_.auth_, in->headers, style};
    runFunction(in, entry, std::move(ctx), std::move(body));
    return true;
}

QCoro::Task<void> FunctionsServer::Http::runFunction(std::shared_ptr<Incoming> in, const FunctionEntry* entry, FunctionContext ctx,
                                               Json body) {
    QPointer<Http> self(this);
    const ErrorStyle style = ctx.errorStyle;
    FunctionReply r;
    std::string error;
    try {
        r = co_await entry->handler(std::move(ctx), std::move(body));
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    if (!self) co_return;
    if (!error.empty()) {
        corvane::log::record("LocalCloud.server", "function " + loggablePath(in->path) + " failed", corvane::log::kError, error);
        r = FunctionReply::failure(style, 500, "Error interno.");
    }
    if (!r.body.is_object()) r = FunctionReply::failure(style, 500, "Error interno.");
    replyJson(in, r.status, r.body);
}

void FunctionsServer::Http::serveRelease(const std::shared_ptr<Incoming>& in) {
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    const QString name = in->path.mid(QStringLiteral("/corvane-releases/windows/").size());
    const QString file = QDir(owner_.releasesDir_).filePath(QStringLiteral("windows/") + name);
    QFile f(file);
    if (!safeName.match(name).hasMatch() || name.contains(QStringLiteral("..")) || !QFileInfo(file).isFile() ||
        !f.open(QIODevice::ReadOnly)) {
        replyJson(in, 404, Json{{"success", false}, {"message", "No encontrado."}}, {{"Cache-Control", "no-cache"}});
        return;
    }
    const QByteArray bytes = f.readAll();
    const bool json = name.endsWith(QStringLiteral(".json"));
    reply(in, 200, bytes, json ? kJsonType : QByteArray("application/octet-stream"), {{"Cache-Control", "no-cache"}});
}

void FunctionsServer::Http::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    auto in = std::make_shared<Incoming>();
    in->timer.start();
    in->socket = socket;
    in->method = QString::fromLatin1(methodName(request.method()));
    in->path = request.url().path();
    replyJson(in, 404, Json{{"success", false}, {"message", "No encontrado."}});
}

void FunctionsServer::Http::replyJson(const std::shared_ptr<Incoming>& in, int status, const Json& body,
                                const std::vector<std::pair<QByteArray, QByteArray>>& extraHeaders) {
    const std::string text = body.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    reply(in, status, QByteArray::fromStdString(text), kJsonType, extraHeaders);
}

void FunctionsServer::Http::reply(const std::shared_ptr<Incoming>& in, int status, const QByteArray& body,
                            const QByteArray& contentType, const std::vector<std::pair<QByteArray, QByteArray>>& extraHeaders) {
    corvane::log::record("LocalCloud.server",
                         in->method.toStdString() + " " + loggablePath(in->path) + " " + std::to_string(status) +
                             " uid=" + (in->uid.empty() ? std::string("-") : in->uid) + " " +
                             std::to_string(in->timer.elapsed()) + "ms");
    if (!in->socket) return;  // the client went away
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [k, v] : extraHeaders) head += k + ": " + v + "\r\n";
    head += in->closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    in->socket->write(head);
    in->socket->write(body);
    if (in->closeAfter) in->socket->disconnectFromHost();
}

}  // namespace localcloud
