#include "localcloud/net/http_server.h"

#include "cloud/firestore.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#endif

#include <algorithm>

namespace localcloud::net {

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
        writeHead(status, contentType, body.size(), extra, closeAfter_);
        write(body);
        requestDone();
    }

    void startStream(HttpExchange* ex) {
        if (ex != exchange_.get() || state_ != State::Handling) return;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                          "Connection: close\r\nX-Accel-Buffering: no\r\n\r\n";
        write(head);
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
        writeHead(status, "application/json; charset=utf-8", body.size(), {}, true);
        write(body);
        state_ = State::Closing;
        lingering_ = true;
        timer_.stop();
        buffer_.clear();
        // Closing at once with unread input would reset the connection and could lose the answer: what
        // still comes is read and dropped for a moment, then the connection goes.
        QTimer::singleShot(200, this, [this] {
            if (!finished_) socket_->disconnectFromHost();
        });
        QTimer::singleShot(2000, this, [this] { abortNow(); });
    }

private:
    void arm(std::chrono::milliseconds ms) { timer_.start(ms); }

    void write(const QByteArray& bytes) {
        if (!finished_ && socket_->state() == QAbstractSocket::ConnectedState) socket_->write(bytes);
    }

    void writeHead(int status, const QByteArray& contentType, qint64 length, const HttpExchange::Headers& extra, bool close) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + HttpServer::reasonPhrase(status) + "\r\n";
        head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        for (const auto& [k, v] : extra) head += k + ": " + v + "\r\n";
        head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        write(head);
    }

    void onTimeout() {
        switch (state_) {
            case State::Head:
                // An idle kept-alive connection just goes; a head that started but never finished gets 408.
                if (buffer_.isEmpty()) abortNow();
                else refuse(408, "La solicitud tardó demasiado.");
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
            else if (socket_->bytesAvailable() > server_->limits().maxHeaderBytes) refuse(400, "Solicitud inválida.");
            return;
        }
        buffer_ += socket_->readAll();
        process();
    }

    void process() {
        while (!finished_) {
            if (state_ == State::Head) {
                const int end = buffer_.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (buffer_.size() > server_->limits().maxHeaderBytes) refuse(431, "Encabezados demasiado grandes.");
                    return;
                }
                if (end > server_->limits().maxHeaderBytes) {
                    refuse(431, "Encabezados demasiado grandes.");
                    return;
                }
                if (!parseHead(buffer_.left(end))) return;
                buffer_.remove(0, end + 4);
                if (state_ != State::Body) return;  // refused
                arm(server_->limits().bodyTimeout);
            }
            if (state_ == State::Body) {
                if (buffer_.size() < bodyLength_) {
                    if (buffer_.size() > 0 && expectContinue_) {
                        expectContinue_ = false;
                    }
                    return;
                }
                request_.body = buffer_.left(bodyLength_);
                buffer_.remove(0, bodyLength_);
                dispatch();
                return;
            }
            return;
        }
    }

    bool parseHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
            refuse(400, "Solicitud inválida.");
            return false;
        }
        request_ = HttpRequest{};
        request_.method = first[0];
        const QByteArray target = first[1];
        const int q = target.indexOf('?');
        request_.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        if (q >= 0) request_.query = target.mid(q + 1);
        request_.peer = socket_->peerAddress();
        closeAfter_ = first[2] == "HTTP/1.0";
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty()) continue;
            const int colon = line.indexOf(':');
            if (colon <= 0) {
                refuse(400, "Solicitud inválida.");
                return false;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (request_.headers.count(name) && name == "content-length") {
                refuse(400, "Solicitud inválida.");
                return false;
            }
            request_.headers[name] = value;
        }
        const QByteArray connection = request_.header("connection").toLower();
        if (connection.contains("close")) closeAfter_ = true;
        if (connection.contains("keep-alive")) closeAfter_ = false;
        if (!request_.header("transfer-encoding").isEmpty()) {
            refuse(411, "Se requiere Content-Length.");
            return false;
        }
        bodyLength_ = 0;
        const QByteArray length = request_.header("content-length");
        if (!length.isEmpty()) {
            bool ok = false;
            bodyLength_ = length.toLongLong(&ok);
            if (!ok || bodyLength_ < 0) {
                refuse(400, "Solicitud inválida.");
                return false;
            }
        }
        // Decided from the declared length: nothing of an oversized body is read.
        if (bodyLength_ > server_->limits().maxBodyBytes) {
            refuse(413, "La solicitud es demasiado grande.");
            return false;
        }
        if (request_.header("expect").toLower() == "100-continue" && bodyLength_ > 0) {
            write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        state_ = State::Body;
        return true;
    }

    void dispatch() {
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
    qint64 bodyLength_ = 0;
    bool closeAfter_ = false;
    bool expectContinue_ = false;
    bool finished_ = false;
    bool lingering_ = false;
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

// ---- HttpServer -----------------------------------------------------------------------------------

HttpServer::HttpServer(HttpHandler handler, HttpLimits limits, QObject* parent)
    : QTcpServer(parent), handler_(std::move(handler)), limits_(limits), tlsMaterial_(std::make_unique<TlsMaterial>()) {}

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
    QSslCertificate cert(&certFile, QSsl::Pem);
    const QByteArray keyBytes = keyFile.readAll();
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (cert.isNull() || key.isNull())
        throw cloud::Exception("invalid-argument", "El certificado o la llave del servidor no son válidos.");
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
        throw cloud::Exception("unavailable", "El servidor no pudo escuchar en " + address.toString().toStdString() + ":" +
                                                  std::to_string(port) + ": " + errorString().toStdString());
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
    const QString key = socket->peerAddress().toString();
    auto* c = new Connection(this, socket, key);
    connections_.push_back(c);
    if (++perAddress_[key] > limits_.maxConnectionsPerAddress) c->refuse(503, "Demasiadas conexiones desde esta dirección.");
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
