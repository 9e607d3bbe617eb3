#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests that need replies the real server never gives: odd
// statuses, charsets, broken bodies, silence, a kept connection dropped. Each request is recorded; a handler
// scripts the answer, or, without a handler, the next reply of a queue (nothing scripted: 404).
//
//   ScriptedHttpServer server;
//   server.handler = [](const ScriptedHttpServer::Request& r) {
//       return ScriptedHttpServer::reply(200, "application/json; charset=utf-8", R"({"success":true})");
//   };
//   server.script({500, "Internal Server Error", R"({"success":false})"});   // or queue the replies
//   QUrl url = server.url("/functions/getUserProfile");

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// One queued reply: status, reason phrase, body and content type.
struct ScriptedReply {
    int status = 200;
    std::string reason = "OK";
    std::string body = "{}";
    std::string contentType = "application/json; charset=utf-8";
};

class ScriptedHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;                     // path and query as sent
        QMap<QByteArray, QByteArray> headers;  // names lower-cased
        QByteArray body;
        QUrlQuery form() const { return QUrlQuery(QString::fromUtf8(body)); }
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Response {
        QByteArray raw;          // sent as is
        bool silent = false;     // send nothing and keep the connection open
        bool keepAlive = false;  // keep the connection open for the client's next request
    };

    static Response reply(int status, const QByteArray& contentType, const QByteArray& body,
                          const QByteArray& reason = {}) {
        QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " " +
                       (reason.isEmpty() ? defaultReason(status) : reason) + "\r\n";
        if (!contentType.isEmpty()) r += "Content-Type: " + contentType + "\r\n";
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return {r, false};
    }
    static Response json(int status, const QByteArray& body) {
        return reply(status, "application/json; charset=utf-8", body);
    }
    // A JSON reply that keeps the connection alive, as the real servers answer.
    static Response keptJson(int status, const QByteArray& body) {
        Response r = json(status, body);
        r.raw.replace("Connection: close\r\n", "");
        r.keepAlive = true;
        return r;
    }
    static Response silence() { return {{}, true}; }
    // The connection closed with the request unanswered (a server dropping a kept connection as the
    // request arrives).
    static Response hangUp() { return {}; }

    // Connections accepted so far.
    int connections = 0;
    // Closes every open connection (a server letting its idle kept connections go).
    void closeConnections() {
        for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->disconnectFromHost();
    }

    std::function<Response(const Request&)> handler;
    std::vector<Request> requests;
    void script(ScriptedReply r) { replies_.push_back(std::move(r)); }

    // On `port` (a server that comes back where it was); 0: a free one.
    explicit ScriptedHttpServer(quint16 port = 0) {
        server_.listen(QHostAddress::LocalHost, port);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections;
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // The base address of the cloud functions on this server.
    QString functionsBase() const { return base() + QStringLiteral("/functions"); }

private:
    static QByteArray defaultReason(int status) {
        switch (status) {
            case 200: return "OK";
            case 201: return "Created";
            case 204: return "No Content";
            case 400: return "Bad Request";
            case 401: return "Unauthorized";
            case 403: return "Forbidden";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            case 503: return "Service Unavailable";
            default: return "Status";
        }
    }

    // Requests are read with the HTTP parser the real servers use; only the replies are made by hand.
    void onData(QTcpSocket* s) {
        namespace http = boost::beast::http;
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        http::request_parser<http::string_body> parser;
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        boost::beast::error_code ec;
        qsizetype taken = 0;
        while (!parser.is_done() && !ec) {
            taken += static_cast<qsizetype>(parser.put(
                boost::asio::buffer(buf.constData() + taken, static_cast<std::size_t>(buf.size() - taken)), ec));
            if (ec == http::error::need_more) return;  // read again from the start when more has come
        }
        buffers_.remove(s);
        if (ec) {
            s->write(reply(400, "text/plain", "bad request").raw);
            s->disconnectFromHost();
            return;
        }
        const auto& message = parser.get();
        Request req;
        req.method = QByteArray::fromStdString(std::string(message.method_string()));
        req.target = QByteArray::fromStdString(std::string(message.target()));
        for (const auto& field : message)
            req.headers[QByteArray::fromStdString(std::string(field.name_string())).toLower()] =
                QByteArray::fromStdString(std::string(field.value()));
        req.body = QByteArray::fromStdString(message.body());
        requests.push_back(req);
        Response r = handler ? handler(req) : nextScripted();
        if (r.silent) return;
        s->write(r.raw);
        s->flush();
        if (!r.keepAlive) s->disconnectFromHost();
    }

    Response nextScripted() {
        if (replies_.empty()) return reply(404, "text/plain", "no handler");
        const ScriptedReply next = replies_.front();
        replies_.pop_front();
        return reply(next.status, QByteArray::fromStdString(next.contentType), QByteArray::fromStdString(next.body),
                     QByteArray::fromStdString(next.reason));
    }

    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    std::deque<ScriptedReply> replies_;
};
