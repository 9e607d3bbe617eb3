#pragma once
// The HTTP/1.1 server of both servers of the local cloud (`corvane-cloud serve` and the embedded functions
// server). It owns the connections on Qt's sockets and event loop; Boost.Beast's request parser reads each
// request from the bytes as they arrive, and stops after the head so that the request is judged before any
// of its body is read. It holds up against careless or hostile clients:
//   - the head of a request is bounded (431) and must arrive within headerTimeout;
//   - a body larger than maxBodyBytes is refused with 413 from its declared Content-Length, before any of
//     it is read; a body with a Transfer-Encoding (chunked) is refused with 411;
//   - what RFC 9112 lets a server refuse is refused with 400: a malformed or signed length, two different
//     lengths, a blank before a field's colon, a header line folded onto the next, bare line feeds;
//   - the body must arrive within bodyTimeout, a kept-alive connection with no request is closed after
//     idleTimeout;
//   - one client address holds at most maxConnectionsPerAddress connections; more get 503 and are closed.
// With a certificate and key every connection speaks TLS.
//
//   net::HttpServer server([](net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex) {
//       ex->reply(200, R"({"ok":true})", "application/json; charset=utf-8");
//   });
//   server.start(QHostAddress::LocalHost, 0);
//
// A handler answers once, now or later (the exchange keeps the connection); or it turns the exchange into
// an event stream (text/event-stream) that stays open until either side closes it.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTcpSocket;

namespace localcloud::net {

struct HttpLimits {
    qint64 maxBodyBytes = 1024 * 1024;
    int maxHeaderBytes = 16 * 1024;
    std::chrono::milliseconds headerTimeout{10000};
    std::chrono::milliseconds bodyTimeout{30000};
    std::chrono::milliseconds idleTimeout{60000};
    int maxConnectionsPerAddress = 32;
    // Event streams: a comment line this often, so that both sides notice a dead peer.
    std::chrono::milliseconds streamHeartbeat{15000};
    // An event stream whose reader falls this far behind is closed.
    qint64 maxStreamBacklogBytes = 64 * 1024 * 1024;
};

struct HttpRequest {
    QByteArray method;                         // "GET", "POST", ...
    QString path;                              // decoded path, without the query
    QByteArray query;                          // the raw query text
    std::map<QByteArray, QByteArray> headers;  // lower-cased names
    QByteArray body;
    QHostAddress peer;

    QByteArray header(const QByteArray& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? QByteArray() : it->second;
    }
};

class Connection;

// One request's answer. Safe to keep after the connection went away: then it does nothing.
class HttpExchange {
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    void reply(int status, const QByteArray& body, const QByteArray& contentType, const Headers& extra = {});
    // Answers 200 with text/event-stream and keeps the connection for send().
    void startStream();
    // One event ("event: <name>\ndata: <data>\n\n"); data must hold no line break.
    void send(const QByteArray& event, const QByteArray& data);
    void close();
    bool open() const;
    // Runs when the connection closes (either side); at once when it already has.
    void onClosed(std::function<void()> fn);

    int status() const { return status_; }

private:
    friend class Connection;
    friend class HttpServer;
    Connection* connection_ = nullptr;  // cleared by the connection when it goes
    bool answered_ = false;
    bool streaming_ = false;
    int status_ = 0;
    std::vector<std::function<void()>> onClosed_;
};

using HttpHandler = std::function<void(HttpRequest request, std::shared_ptr<HttpExchange> exchange)>;

class HttpServer : public QTcpServer {
public:
    explicit HttpServer(HttpHandler handler, HttpLimits limits = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    // Before start(): speak TLS with these PEM files. Throws cloud::Exception("invalid-argument") when they
    // cannot be read or the key is not the certificate's (every handshake would fail).
    void useTls(const QString& certificateFile, const QString& privateKeyFile);
    bool tls() const { return tls_; }

    // Listens; returns the port. Throws cloud::Exception("unavailable").
    quint16 start(const QHostAddress& address, quint16 port);

    const HttpLimits& limits() const { return limits_; }
    HttpLimits& limits() { return limits_; }
    int openConnections() const { return static_cast<int>(connections_.size()); }

    static const char* reasonPhrase(int status);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    friend class Connection;
    void connectionClosed(Connection* c);

    HttpHandler handler_;
    HttpLimits limits_;
    bool tls_ = false;
    struct TlsMaterial;
    std::unique_ptr<TlsMaterial> tlsMaterial_;
    std::vector<Connection*> connections_;
    std::map<QString, int> perAddress_;
};

}  // namespace localcloud::net
