#include "localcloud/net/http_client.h"

#include "cloud/firestore.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace localcloud::net {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress a;
    if (!a.setAddress(host)) return false;
    return a.isLoopback();
}

bool isAllowedCloudAddress(const QUrl& url, QString* why) {
    auto fail = [&](const QString& text) {
        if (why) *why = text;
        return false;
    };
    if (!url.isValid() || url.host().isEmpty()) return fail(QStringLiteral("la dirección de la nube no es válida"));
    if (!url.userInfo().isEmpty()) return fail(QStringLiteral("la dirección de la nube no debe llevar usuario"));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return fail(QStringLiteral("la dirección de la nube debe ser https"));
    if (!isLoopbackHost(url.host()))
        return fail(QStringLiteral("http sin cifrar solo se admite en este equipo (127.0.0.1); usa https"));
    return true;
}

BlockingHttpClient::BlockingHttpClient(QUrl origin, std::chrono::milliseconds timeout)
    : origin_(std::move(origin)), timeout_(timeout) {
    QString why;
    if (!isAllowedCloudAddress(origin_, &why)) throw cloud::Exception("invalid-argument", why.toStdString());
}

BlockingHttpClient::~BlockingHttpClient() = default;

bool BlockingHttpClient::ensureConnected(QString* error) {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        fresh_ = false;
        return true;
    }
    socket_.reset();
    const bool https = origin_.scheme().toLower() == QLatin1String("https");
    const quint16 port = static_cast<quint16>(origin_.port(https ? 443 : 80));
    const int ms = static_cast<int>(timeout_.count());
#if QT_CONFIG(ssl)
    if (https) {
        auto ssl = std::make_unique<QSslSocket>();
        ssl->connectToHostEncrypted(origin_.host(), port);
        if (!ssl->waitForEncrypted(ms)) {
            *error = ssl->errorString();
            return false;
        }
        socket_ = std::move(ssl);
        fresh_ = true;
        return true;
    }
#else
    if (https) {
        *error = QStringLiteral("TLS unavailable");
        return false;
    }
#endif
    auto plain = std::make_unique<QTcpSocket>();
    plain->connectToHost(origin_.host(), port);
    if (!plain->waitForConnected(ms)) {
        *error = plain->errorString();
        return false;
    }
    plain->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_ = std::move(plain);
    fresh_ = true;
    return true;
}

bool BlockingHttpClient::readResponse(HttpResponse& out, QString* error) {
    QDeadlineTimer deadline(timeout_);
    QByteArray buffer;
    int headEnd = -1;
    while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            *error = socket_->errorString();
            return false;
        }
        buffer += socket_->readAll();
        // The body may come in the same read as the head: only a head that never ends is too large.
        if (buffer.size() > 64 * 1024 && buffer.indexOf("\r\n\r\n") < 0) {
            *error = QStringLiteral("response head too large");
            return false;
        }
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    out.status = first.size() >= 2 ? first[1].toInt() : 0;
    if (out.status < 100) {
        *error = QStringLiteral("malformed response");
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) out.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    buffer.remove(0, headEnd + 4);
    if (out.status == 100) return readResponse(out, error);  // an interim answer; the real one follows
    const qint64 length = out.headers.count("content-length") ? out.headers["content-length"].toLongLong() : -1;
    if (length < 0) {
        *error = QStringLiteral("response without length");
        return false;
    }
    while (buffer.size() < length) {
        if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            *error = socket_->errorString();
            return false;
        }
        buffer += socket_->read(length - buffer.size());
    }
    out.body = buffer.left(length);
    if (out.headers["connection"].toLower().contains("close")) socket_.reset();
    return true;
}

HttpResponse BlockingHttpClient::request(const QByteArray& method, const QString& path, const QByteArray& body,
                                         const QByteArray& contentType, const Headers& headers) {
    QByteArray req = method + " " + QUrl::toPercentEncoding(path, "/:@!$&'()*+,;=-._~") + " HTTP/1.1\r\n";
    req += "Host: " + origin_.host().toUtf8() + "\r\n";
    if (!contentType.isEmpty()) req += "Content-Type: " + contentType + "\r\n";
    req += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [k, v] : headers) req += k + ": " + v + "\r\n";
    req += "\r\n";
    req += body;

    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureConnected(&error)) break;
        socket_->write(req);
        HttpResponse out;
        if (socket_->waitForBytesWritten(static_cast<int>(timeout_.count())) || socket_->bytesToWrite() == 0) {
            if (readResponse(out, &error)) return out;
        } else {
            error = socket_->errorString();
        }
        const bool wasFresh = fresh_;
        socket_.reset();
        // A kept-alive connection the server had closed: one more try on a new connection. A fresh one that
        // failed means the server is gone (or slow): no second try, the request may have been applied.
        if (wasFresh) break;
    }
    throw cloud::Exception("unavailable", "No se pudo conectar con la nube en " + origin_.toString().toStdString() + ": " +
                                              error.toStdString());
}

}  // namespace localcloud::net
