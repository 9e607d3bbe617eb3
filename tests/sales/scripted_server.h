/*
 * Plays the remote end for HTTP client tests: a test queues replies, points the client at the base
 * URL and afterwards looks at what was received. Bytes gather in a buffer per connection until a
 * request is complete; it is then stored and takes the next reply from one queue shared by all
 * connections, so replies follow the order in which requests complete. Everything happens in Qt
 * signal handlers, so the thread that owns the server must run its event loop while the client
 * waits.
 */
#pragma once
// A scripted HTTP server on 127.0.0.1: each request is recorded and answered with the next scripted reply
// (status, reason phrase, content type, body), then the connection is closed.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <map>
#include <string>
#include <vector>

struct ScriptedReply {
    int status = 200;
    std::string reason = "OK";
    std::string body = "{}";
    std::string contentType = "application/json; charset=utf-8";
};

struct RecordedRequest {
    std::string method;
    std::string path;
    // A header sent twice keeps its last value.
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class ScriptedHttpServer : public QObject {
public:
    ScriptedHttpServer() {
        // Port 0 lets the system pick a free port, which baseUrl() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // On the heap because it must last from one readyRead to the next; the
                // disconnected handler frees it.
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    tryAnswer(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    // Deferred because the socket is still emitting the signal that runs this
                    // handler.
                    socket->deleteLater();
                });
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/functions").arg(server_.serverPort()); }
    void script(ScriptedReply reply) { replies_.push_back(std::move(reply)); }
    const std::vector<RecordedRequest>& requests() const { return requests_; }

private:
    // Called again with the whole buffer after each arrival, since TCP may split a request
    // anywhere; it returns without recording anything until headers and body are complete.
    void tryAnswer(QTcpSocket* socket, const QByteArray& buffer) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        RecordedRequest req;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // value() gives an empty item when a part is missing, so a malformed first line yields
        // empty fields instead of an out-of-range access.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0).toStdString();
        req.path = first.value(1).toStdString();
        int length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const std::string name = lines[i].left(colon).trimmed().toLower().toStdString();
            const std::string value = lines[i].mid(colon + 1).trimmed().toStdString();
            req.headers[name] = value;
            if (name == "content-length") length = std::stoi(value);
        }
        // The 4 is the blank line's "\r\n\r\n": with headers ending at 100 and a content length of
        // 20, 124 bytes are needed.
        if (buffer.size() < headerEnd + 4 + length) return;
        req.body = buffer.mid(headerEnd + 4, length).toStdString();
        requests_.push_back(req);

        // With the queue empty this default goes out: status 200 with "{}".
        ScriptedReply reply;
        if (!replies_.empty()) {
            reply = replies_.front();
            replies_.pop_front();
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + QByteArray::fromStdString(reply.reason) +
                         "\r\nContent-Type: " + QByteArray::fromStdString(reply.contentType) +
                         "\r\nContent-Length: " + QByteArray::number(qsizetype(reply.body.size())) +
                         "\r\nConnection: close\r\n\r\n" + QByteArray::fromStdString(reply.body);
        socket->write(out);
        // Closes only after the pending reply has been written, so the body is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::deque<ScriptedReply> replies_;
    std::vector<RecordedRequest> requests_;
};
