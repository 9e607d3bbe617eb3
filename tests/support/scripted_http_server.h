#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests that need replies the real server never gives: odd
// statuses, charsets, broken bodies, silence. Each request is recorded; a handler scripts the answer, or,
// without a handler, the next reply of a queue (nothing scripted: 404).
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

#include <deque>
#include <functional>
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
        QByteArray target;  // path and query as sent
        QMap<QByteArray, QByteArray> headers;  // names lower-cased
        QByteArray body;
        QUrlQuery form() const { return QUrlQuery(QString::fromUtf8(body)); }
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Response {
        QByteArray raw;          // sent as is
        bool silent = false;     // send nothing and keep the connection open
    };

    static Response reply(int status, const QByteArray& contentType, const QByteArray& body,
                          const QByteArray& reason = {}) {
        QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " " + (reason.isEmpty() ? defaultReason(status) : reason) +
                       "\r\n";
        if (!contentType.isEmpty()) r += "Content-Type: " + contentType + "\r\n";
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return {r, false};
    }
    static Response json(int status, const QByteArray& body) {
        return reply(status, "application/json; charset=utf-8", body);
    }
    static Response silence() { return {{}, true}; }

    std::function<Response(const Request&)> handler;
    std::vector<Request> requests;
    void script(ScriptedReply r) { replies_.push_back(std::move(r)); }

    ScriptedHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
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
            default: return "Status";
        }
    }

    void onData(QTcpSocket* s) {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        Request req;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            req.headers[name] = value;
            if (name == "content-length") length = value.toLongLong();
        }
        if (buf.size() < headerEnd + 4 + length) return;
        req.body = buf.mid(headerEnd + 4, length);
        buffers_.remove(s);
        requests.push_back(req);
        Response r = handler ? handler(req) : nextScripted();
        if (r.silent) return;
        s->write(r.raw);
        s->flush();
        s->disconnectFromHost();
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
