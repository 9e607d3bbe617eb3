#include "localcloud/net/http_server.h"

#include "cloud/firestore.h"
#include "localcloud/net/certificate_rules.h"
#include "platform/clock.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#endif

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <optional>
#include <sstream>

namespace localcloud::net {

namespace beast = boost::beast;
namespace http = boost::beast::http;

struct HttpServer::TlsMaterial {
#if QT_CONFIG(ssl)
    QSslCertificate certificate;
    QSslKey key;
#endif
};

// One client connection: reads one request at a time, hands it to the handler, writes the answer.
class Connection : public QObject {
public:
    enum class State { Head, Body, Handling, Streaming, Closing };

    Connection(HttpServer* server, QTcpSocket* socket, QString peerKey)
        : QObject(server), server_(server), socket_(socket), peerKey_(std::move(peerKey)) {
        socket_->setParent(this);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { onTimeout(); });
        connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadable(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { finish(); });
        connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (socket_->state() != QAbstractSocket::ConnectedState) finish();
        });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this](qint64) {
            if (state_ == State::Closing && !lingering_ && socket_->bytesToWrite() == 0) socket_->disconnectFromHost();
        });
        heartbeat_.setInterval(server_->limits().streamHeartbeat);
        connect(&heartbeat_, &QTimer::timeout, this, [this] { write(": keep-alive\n\n"); });
        arm(server_->limits().headerTimeout);
    }

    ~Connection() override {
        if (exchange_) exchange_->connection_ = nullptr;
    }

    void reply(HttpExchange* ex, int status, const QByteArray& body, const QByteArray& contentType,
               const HttpExchange::Headers& extra) {
        if (ex != exchange_.get() || state_ != State::Handling) return;
        writeAnswer(serializeHead(status, contentType, body.size(), extra, closeAfter_), body);
        requestDone();
    }

    void startStream(HttpExchange* ex) {
        if (ex != exchange_.get() || state_ != State::Handling) return;
        // No length: the stream's body runs until the connection closes.
        http::response<http::empty_body> head{http::status::ok, 11};
        head.set(http::field::content_type, "text/event-stream");
        head.set(http::field::cache_control, "no-cache");
        head.set(http::field::connection, "close");
        head.set("X-Accel-Buffering", "no");
        write(serialize(head.base()));
        state_ = State::Streaming;
        timer_.stop();
        heartbeat_.start();
    }

    void send(HttpExchange* ex, const QByteArray& event, const QByteArray& data) {
        if (ex != exchange_.get() || state_ != State::Streaming) return;
        if (socket_->bytesToWrite() > server_->limits().maxStreamBacklogBytes) {
            abortNow();
            return;
        }
        QByteArray chunk;
        chunk.reserve(event.size() + data.size() + 16);
        chunk += "event: " + event + "\ndata: " + data + "\n\n";
        write(chunk);
    }

    void closeExchange(HttpExchange* ex) {
        if (ex != exchange_.get()) return;
        if (state_ == State::Streaming) {
            state_ = State::Closing;
            if (socket_->bytesToWrite() == 0) socket_->disconnectFromHost();
        }
    }

    bool isOpen() const { return !finished_ && (state_ == State::Handling || state_ == State::Streaming); }

    // Answers and closes without reading further (413, 431, 503, ...).
    void refuse(int status, const char* message) {
        closeAfter_ = true;
        const QByteArray body = QByteArray("{\"success\":false,\"message\":\"") + message + "\"}";
        writeAnswer(serializeHead(status, "application/json; charset=utf-8", body.size(), {}, true), body);
        state_ = State::Closing;
        lingering_ = true;
        timer_.stop();
        buffer_.clear();
        // Closing at once with unread input would reset the connection and could lose the answer: what
        // still comes is read and dropped until the client has been quiet for a moment (a client still
        // sending a refused body reads the answer once it is done), then the connection goes; a client
        // that never stops is cut off after two seconds.
        linger_.setSingleShot(true);
        linger_.setInterval(200);
        connect(&linger_, &QTimer::timeout, this, [this] {
            if (!finished_) socket_->disconnectFromHost();
        });
        linger_.start();
        QTimer::singleShot(2000, this, [this] { abortNow(); });
    }

private:
    void arm(std::chrono::milliseconds ms) { timer_.start(ms); }

    void write(const QByteArray& bytes) {
        if (!finished_ && socket_->state() == QAbstractSocket::ConnectedState) socket_->write(bytes);
    }

    // A large body goes to the socket as it is, after its head (the socket's buffer shares it), instead
    // of being copied behind the head; a small one goes with its head in one piece, so that the answer
    // leaves in one segment (a body sent apart after a small head would wait for the head's ACK). A large
    // body fills whole segments, which leave at once.
    void writeAnswer(QByteArray head, const QByteArray& body) {
        constexpr qsizetype kLargeBody = 1 << 20;
        if (body.size() < kLargeBody) {
            write(head + body);
            return;
        }
        write(head);
        write(body);
    }

    template <class Header>
    static QByteArray serialize(const Header& head) {
        std::ostringstream out;
        out << head;
        return QByteArray::fromStdString(out.str());
    }

    static QByteArray serializeHead(int status, const QByteArray& contentType, qsizetype bodySize,
                                    const HttpExchange::Headers& extra, bool close) {
        http::response<http::empty_body> head{static_cast<http::status>(status), 11};
        head.reason(HttpServer::reasonPhrase(status));
        head.set(http::field::content_type,
                 beast::string_view(contentType.constData(), static_cast<std::size_t>(contentType.size())));
        head.content_length(static_cast<std::uint64_t>(bodySize));
        for (const auto& [k, v] : extra)
            head.set(beast::string_view(k.constData(), static_cast<std::size_t>(k.size())),
                     beast::string_view(v.constData(), static_cast<std::size_t>(v.size())));
        head.keep_alive(!close);
        return serialize(head.base());
    }

    void onTimeout() {
        switch (state_) {
            case State::Head:
                // An idle kept-alive connection just goes; a head that started but never finished gets 408.
                if (buffer_.isEmpty())
                    abortNow();
                else
                    refuse(408, "La solicitud tardó demasiado.");
                break;
            case State::Body: refuse(408, "La solicitud tardó demasiado."); break;
            default: break;
        }
    }

    void onReadable() {
        if (finished_) return;
        if (state_ == State::Closing || state_ == State::Streaming || state_ == State::Handling) {
            // Nothing more is read while a request is answered (no pipelining) or after a refusal; a
            // stream's client only listens. Bound what waits in the socket.
            if (state_ != State::Handling) socket_->readAll();
            if (lingering_)
                linger_.start();
            else if (socket_->bytesAvailable() > server_->limits().maxHeaderBytes)
                refuse(400, "Solicitud inválida.");
            return;
        }
        buffer_ += socket_->readAll();
        process();
    }

    void newParser() {
        parser_.emplace();
        parser_->eager(false);  // stop after the head: it is judged before any of the body is taken
        parser_->header_limit(static_cast<std::uint32_t>(server_->limits().maxHeaderBytes));
        parser_->body_limit(static_cast<std::uint64_t>(std::max<qint64>(0, server_->limits().maxBodyBytes)));
        lastHeadByte_ = 0;
    }

    // Feeds what arrived to the parser, one piece at a time, until it needs more or the request is whole.
    void process() {
        if (!parser_) newParser();
        while (!finished_ && (state_ == State::Head || state_ == State::Body)) {
            if (buffer_.isEmpty()) return;
            const bool inHead = !parser_->is_header_done();
            beast::error_code ec;
            const std::size_t used =
                parser_->put(boost::asio::buffer(buffer_.constData(), static_cast<std::size_t>(buffer_.size())), ec);
            if (inHead && foldedLine(buffer_.left(static_cast<qsizetype>(used)))) {
                refuse(400, "Solicitud inválida.");
                return;
            }
            buffer_.remove(0, static_cast<qsizetype>(used));
            if (ec == http::error::need_more) return;
            if (ec == http::error::header_limit) return refuse(431, "Encabezados demasiado grandes.");
            // The declared length is checked against the limit as the head is read: nothing of it is taken.
            if (ec == http::error::body_limit) return refuse(413, "La solicitud es demasiado grande.");
            if (ec) return refuse(400, "Solicitud inválida.");
            if (inHead && parser_->is_header_done() && !acceptHead()) return;
            if (parser_->is_done()) return dispatch();
        }
    }

    // RFC 9112 lets a server refuse a header line continued on the next (obs-fold); the parser would join
    // it, so the head's bytes are looked at as they go by: a line that begins with a blank is refused.
    bool foldedLine(const QByteArray& bytes) {
        for (const char c : bytes) {
            if (lastHeadByte_ == '\n' && (c == ' ' || c == '\t')) return true;
            lastHeadByte_ = c;
        }
        return false;
    }

    // The head is whole: what the request is, and whether its body will be taken.
    bool acceptHead() {
        const auto& head = parser_->get();
        if (head.version() != 10 && head.version() != 11) {
            refuse(400, "Solicitud inválida.");
            return false;
        }
        if (head.count(http::field::transfer_encoding) > 0) {
            refuse(411, "Se requiere Content-Length.");
            return false;
        }
        request_ = HttpRequest{};
        request_.method = QByteArray(head.method_string().data(), static_cast<qsizetype>(head.method_string().size()));
        const QByteArray target(head.target().data(), static_cast<qsizetype>(head.target().size()));
        const qsizetype q = target.indexOf('?');
        request_.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        if (q >= 0) request_.query = target.mid(q + 1);
        request_.peer = socket_->peerAddress();
        for (const auto& field : head) {
            const auto name = field.name_string();
            const auto value = field.value();
            request_.headers[QByteArray(name.data(), static_cast<qsizetype>(name.size())).toLower()] =
                QByteArray(value.data(), static_cast<qsizetype>(value.size()));
        }
        closeAfter_ = !head.keep_alive();
        if (beast::iequals(head[http::field::expect], "100-continue") && parser_->content_length().value_or(0) > 0)
            write(serialize(http::response<http::empty_body>{http::status::continue_, 11}.base()));
        state_ = State::Body;
        arm(server_->limits().bodyTimeout);
        return true;
    }

    void dispatch() {
        request_.body = QByteArray::fromStdString(parser_->release().body());
        parser_.reset();
        state_ = State::Handling;
        timer_.stop();
        exchange_ = std::make_shared<HttpExchange>();
        exchange_->connection_ = this;
        std::shared_ptr<HttpExchange> ex = exchange_;
        server_->handler_(std::move(request_), ex);
    }

    void requestDone() {
        if (exchange_) {
            exchange_->connection_ = nullptr;
            exchange_->answered_ = true;
            auto callbacks = std::move(exchange_->onClosed_);
            exchange_.reset();
            for (auto& fn : callbacks) fn();
        }
        if (closeAfter_) {
            state_ = State::Closing;
            if (socket_->bytesToWrite() == 0) socket_->disconnectFromHost();
            QTimer::singleShot(5000, this, [this] { abortNow(); });
            return;
        }
        state_ = State::Head;
        arm(buffer_.isEmpty() ? server_->limits().idleTimeout : server_->limits().headerTimeout);
        buffer_ += socket_->readAll();
        if (!buffer_.isEmpty()) {
            // The next request already arrived; handle it after this call returns.
            QTimer::singleShot(0, this, [this] { process(); });
        }
    }

    void abortNow() {
        socket_->abort();
        finish();
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        timer_.stop();
        heartbeat_.stop();
        if (exchange_) {
            exchange_->connection_ = nullptr;
            auto callbacks = std::move(exchange_->onClosed_);
            exchange_.reset();
            for (auto& fn : callbacks) fn();
        }
        server_->connectionClosed(this);
        deleteLater();
    }

    friend class HttpExchange;
    friend class HttpServer;
    HttpServer* server_;
    QTcpSocket* socket_;
    QString peerKey_;
    QTimer timer_;
    QTimer heartbeat_;
    State state_ = State::Head;
    QByteArray buffer_;
    HttpRequest request_;
    std::optional<http::request_parser<http::string_body>> parser_;
    char lastHeadByte_ = 0;
    bool closeAfter_ = false;
    bool finished_ = false;
    bool lingering_ = false;
    QTimer linger_;
    std::shared_ptr<HttpExchange> exchange_;
};

// ---- HttpExchange ---------------------------------------------------------------------------------

void HttpExchange::reply(int status, const QByteArray& body, const QByteArray& contentType, const Headers& extra) {
    if (answered_) return;
    status_ = status;
    if (connection_) connection_->reply(this, status, body, contentType, extra);
    answered_ = true;
}

void HttpExchange::startStream() {
    if (answered_ || streaming_) return;
    status_ = 200;
    streaming_ = true;
    if (connection_) connection_->startStream(this);
}

void HttpExchange::send(const QByteArray& event, const QByteArray& data) {
    if (connection_ && streaming_) connection_->send(this, event, data);
}

void HttpExchange::close() {
    if (connection_ && streaming_) connection_->closeExchange(this);
}

bool HttpExchange::open() const { return connection_ && connection_->isOpen(); }

void HttpExchange::onClosed(std::function<void()> fn) {
    if (!connection_) {
        fn();
        return;
    }
    onClosed_.push_back(std::move(fn));
}

#if QT_CONFIG(ssl)
namespace {

// Whether the private key (PEM) is the one the certificate's (first PEM block) public key belongs to.
bool keyMatchesCertificate(const QByteArray& certificatePem, const QByteArray& keyPem) {
    BIO* certBio = BIO_new_mem_buf(certificatePem.constData(), static_cast<int>(certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(keyPem.constData(), static_cast<int>(keyPem.size()));
    X509* cert = certBio ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    const bool matches = cert && key && X509_check_private_key(cert, key) == 1;
    EVP_PKEY_free(key);
    X509_free(cert);
    BIO_free(keyBio);
    BIO_free(certBio);
    ERR_clear_error();  // nothing of this check may linger for the TLS back-end to read later
    return matches;
}

}  // namespace
#endif

// ---- HttpServer -----------------------------------------------------------------------------------

HttpServer::HttpServer(HttpHandler handler, HttpLimits limits, QObject* parent)
    : QTcpServer(parent),
      handler_(std::move(handler)),
      limits_(limits),
      tlsMaterial_(std::make_unique<TlsMaterial>()) {}

HttpServer::~HttpServer() {
    close();
    // Connections are children; make sure none calls back into a half-destroyed server.
    for (Connection* c : std::vector<Connection*>(connections_)) {
        c->finished_ = true;
        if (c->exchange_) c->exchange_->connection_ = nullptr;
        c->exchange_.reset();
    }
    connections_.clear();
}

void HttpServer::useTls(const QString& certificateFile, const QString& privateKeyFile) {
#if QT_CONFIG(ssl)
    QFile certFile(certificateFile), keyFile(privateKeyFile);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        throw cloud::Exception("invalid-argument", "No se pudo leer el certificado o la llave del servidor.");
    const QByteArray certBytes = certFile.readAll();
    const QByteArray keyBytes = keyFile.readAll();
    QSslCertificate cert(certBytes, QSsl::Pem);
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (cert.isNull() || key.isNull())
        throw cloud::Exception("invalid-argument", "El certificado o la llave del servidor no son válidos.");
    // A key of another certificate would be taken here and fail every handshake later, which clients see
    // as a server that never answers: refused now, with the reason.
    if (!keyMatchesCertificate(certBytes, keyBytes))
        throw cloud::Exception("invalid-argument", "La llave del servidor no corresponde a su certificado.");
    // A certificate no terminal would take (no subject alternative name, expired, not yet valid) is refused
    // now, with the reason, rather than seen later as a server that never answers.
    if (auto why = serverCertificateRefusal(cert, corvane::Clock::now()))
        throw cloud::Exception("invalid-argument", *why);
    tlsMaterial_->certificate = cert;
    tlsMaterial_->key = key;
    tls_ = true;
#else
    Q_UNUSED(certificateFile);
    Q_UNUSED(privateKeyFile);
    throw cloud::Exception("invalid-argument", "Esta compilación no admite TLS.");
#endif
}

quint16 HttpServer::start(const QHostAddress& address, quint16 port) {
    if (!listen(address, port))
        throw cloud::Exception("unavailable", "El servidor no pudo escuchar en " + address.toString().toStdString() +
                                                  ":" + std::to_string(port) + ": " + errorString().toStdString());
    return serverPort();
}

void HttpServer::incomingConnection(qintptr socketDescriptor) {
    QTcpSocket* socket = nullptr;
#if QT_CONFIG(ssl)
    if (tls_) {
        auto* ssl = new QSslSocket();
        if (!ssl->setSocketDescriptor(socketDescriptor)) {
            delete ssl;
            return;
        }
        ssl->setLocalCertificate(tlsMaterial_->certificate);
        ssl->setPrivateKey(tlsMaterial_->key);
        QSslConfiguration conf = ssl->sslConfiguration();
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        ssl->setSslConfiguration(conf);
        ssl->startServerEncryption();
        socket = ssl;
    }
#endif
    if (!socket) {
        socket = new QTcpSocket();
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
    }
    // Every answer and every event of a stream leaves at once: with Nagle's rule a small write waits for the
    // acknowledgement of the previous one, which the terminal delays up to 40 ms.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QString key = socket->peerAddress().toString();
    auto* c = new Connection(this, socket, key);
    connections_.push_back(c);
    if (++perAddress_[key] > limits_.maxConnectionsPerAddress)
        c->refuse(503, "Demasiadas conexiones desde esta dirección.");
}

void HttpServer::connectionClosed(Connection* c) {
    connections_.erase(std::remove(connections_.begin(), connections_.end(), c), connections_.end());
    auto it = perAddress_.find(c->peerKey_);
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
}

const char* HttpServer::reasonPhrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Unknown";
    }
}

}  // namespace localcloud::net
