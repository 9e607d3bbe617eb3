/*
 * Reads just enough HTTP to replay a call: bytes gather per connection until take() has a whole
 * request, which then waits in held_ or goes straight to forward(), and the server's reply is
 * written back on the same socket. Each connection carries one request and is closed after its
 * answer. Everything runs on signals, so the event loop must be turning for any request to move.
 */
#pragma once
// A proxy on 127.0.0.1 in front of the real functions server that can hold requests: a held request is
// recorded and forwarded only when released, so a test can press buttons while a reply is still due.

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

class HoldingProxy : public QObject {
public:
    explicit HoldingProxy(QString target) : target_(std::move(target)) {
        // Port 0 lets the system pick a free port, which baseUrl() then reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // A request can arrive in pieces, so the buffer is shared with the handler and
                // lives as long as its connection.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    take(socket, *buffer);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/functions").arg(server_.serverPort()); }
    // Affects only requests that arrive later; turning it off does not send those already held,
    // which need releaseAll().
    void hold(bool on) { holding_ = on; }
    // Forwards every held request.
    void releaseAll() {
        auto pending = std::move(held_);
        held_.clear();
        for (auto& p : pending) forward(p);
    }
    // The function names of every request received, in order.
    const std::vector<std::string>& received() const { return received_; }
    int heldCount() const { return static_cast<int>(held_.size()); }

private:
    struct Pending {
        // Becomes null if the caller hangs up while its request is held.
        QPointer<QTcpSocket> socket;
        QByteArray path;
        QByteArray authorization;
        QByteArray body;
    };

    // Called with everything received so far on each read, and returns without effect until
    // headers and body are complete.
    void take(QTcpSocket* socket, const QByteArray& buffer) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Pending p;
        p.socket = socket;
        // "POST /functions/name HTTP/1.1" gives "/functions/name"; value() yields an empty array
        // instead of failing when a part is absent.
        p.path = lines.value(0).trimmed().split(' ').value(1);
        int length = 0;
        for (const QByteArray& line : lines) {
            const int colon = line.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") length = value.toInt();
            if (name == "authorization") p.authorization = value;
        }
        // With the headers ending at 120 and a length of 30, at least 154 bytes are needed, 4 of
        // them the blank line.
        if (buffer.size() < headerEnd + 4 + length) return;
        // Later bytes on the socket would parse as the same request again, so it is marked once
        // taken.
        if (socket->property("taken").toBool()) return;
        socket->setProperty("taken", true);
        p.body = buffer.mid(headerEnd + 4, length);
        // Recorded on arrival, held or not.
        received_.push_back(p.path.mid(p.path.lastIndexOf('/') + 1).toStdString());
        if (holding_)
            held_.push_back(p);
        else
            forward(p);
    }

    void forward(const Pending& p) {
        const QByteArray function = p.path.mid(p.path.lastIndexOf('/') + 1);
        QNetworkRequest req(QUrl(target_ + "/" + QString::fromUtf8(function)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!p.authorization.isEmpty()) req.setRawHeader("Authorization", p.authorization);
        QNetworkReply* reply = nam_.post(req, p.body);
        QPointer<QTcpSocket> socket = p.socket;
        connect(reply, &QNetworkReply::finished, this, [reply, socket] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            // Released before the socket check, so it is freed even when the caller has gone.
            reply->deleteLater();
            if (!socket) return;
            // The status is 0 when no HTTP answer came, and the caller then gets 502.
            QByteArray out = "HTTP/1.1 " + QByteArray::number(status ? status : 502) + " X\r\n";
            out +=
                "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
            socket->write(out);
            socket->disconnectFromHost();
        });
    }

    QString target_;
    QTcpServer server_;
    QNetworkAccessManager nam_;
    bool holding_ = false;
    std::vector<Pending> held_;
    std::vector<std::string> received_;
};
