/*
 * Sends HTTP/1.1 requests to one fixed origin and blocks the calling thread until an answer, a
 * failure or a timeout. The constructor vets the origin, so clear text goes only to this machine.
 * request() serialises the message once, has ensureConnected() reuse or open the single socket,
 * and lets readResponse() parse what comes back. The socket and fresh_ are shared between these
 * steps: fresh_ tells request() whether a failure happened on a reused connection and may be tried
 * again.
 */
#include "localcloud/net/http_client.h"

#include "cloud/firestore.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <limits>
#include <optional>
#include <sstream>

namespace localcloud::net {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress a;
    if (!a.setAddress(host)) return false;
    return a.isLoopback();
}

// Fills `why` only on refusal, and the caller may pass null. The user check comes before the
// scheme check, so https does not excuse an address with credentials in it.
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
    // An unacceptable origin stops construction, so the other methods can rely on an https or
    // loopback address.
    if (!isAllowedCloudAddress(origin_, &why)) throw cloud::Exception("invalid-argument", why.toStdString());
}

BlockingHttpClient::~BlockingHttpClient() = default;

bool BlockingHttpClient::ensureConnected(QString* error) {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        // Marks the connection as reused. The server may have closed it without this side noticing
        // yet, which is the case request() retries.
        fresh_ = false;
        return true;
    }
    socket_.reset();
    const bool https = origin_.scheme().toLower() == QLatin1String("https");
    const quint16 port = static_cast<quint16>(origin_.port(https ? 443 : 80));
    // This wait gets the whole timeout for itself. Writing and reading get their own, so one
    // request can last longer than timeout_.
    const int ms = static_cast<int>(timeout_.count());
#if QT_CONFIG(ssl)
    if (https) {
        auto ssl = std::make_unique<QSslSocket>();
        ssl->connectToHostEncrypted(origin_.host(), port);
        // Waits for the end of the handshake and not just the connection, so the request is
        // written only to an encrypted channel.
        if (!ssl->waitForEncrypted(ms)) {
            *error = ssl->errorString();
            return false;
        }
        // A small request must not wait for the acknowledgement of the last one (Nagle).
        ssl->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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

namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;

// The view borrows the bytes, so the array must outlive every use of it.
beast::string_view view(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

}  // namespace

bool BlockingHttpClient::readResponse(HttpResponse& out, QString* error) {
    // One deadline for the whole answer: a server that sends a little at a time does not start it
    // again with each piece.
    QDeadlineTimer deadline(timeout_);
    QByteArray buffer;
    std::optional<http::response_parser<http::string_body>> parser;
    // A parser handles a single message, so each answer needs a new one, with its limits set
    // before any bytes go in.
    auto fresh = [&] {
        parser.emplace();
        parser->header_limit(64 * 1024);
        // The server's own answers; a broken one ends at the deadline. (Not boost::none: Boost 1.74 then
        // refuses every body with a length.)
        parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    };
    fresh();
    auto take = [&](http::response<http::string_body> message) {
        out.status = static_cast<int>(message.result_int());
        for (const auto& field : message) {
            const auto name = field.name_string();
            const auto value = field.value();
            // Names are stored in lower case, so look them up as "content-type". When a header is
            // repeated, the last value replaces the earlier ones.
            out.headers[QByteArray(name.data(), static_cast<qsizetype>(name.size())).toLower()] =
                QByteArray(value.data(), static_cast<qsizetype>(value.size()));
        }
        out.body = QByteArray::fromStdString(message.body());
        // The server will not keep this connection, so dropping it makes the next request open a
        // new one.
        if (!message.keep_alive()) socket_.reset();
        return true;
    };
    for (;;) {
        // What the parser has not taken yet is offered again with what follows (it takes a head whole).
        while (!buffer.isEmpty()) {
            beast::error_code ec;
            const std::size_t used =
                parser->put(boost::asio::buffer(buffer.constData(), static_cast<std::size_t>(buffer.size())), ec);
            // Only the consumed bytes are removed. With half a head in the buffer the parser takes
            // nothing and asks for more, and the same bytes are offered again once the rest has
            // arrived.
            buffer.remove(0, static_cast<qsizetype>(used));
            if (ec == http::error::need_more) break;
            if (ec) {
                *error = QStringLiteral("malformed response: ") + QString::fromStdString(ec.message());
                return false;
            }
            if (!parser->is_done()) continue;
            if (parser->get().result_int() == 100) {  // an interim answer; the real one follows
                // The bytes left in the buffer may already belong to the real answer, so only the
                // parser is replaced.
                fresh();
                continue;
            }
            return take(parser->release());
        }
        // Data that has already arrived is read without waiting. After the deadline the remaining
        // time is 0, so the wait returns at once and the request fails.
        if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // A body that runs to the end of the connection ends with it.
            beast::error_code ec;
            // An answer with neither a length nor chunks is complete when the server closes. One
            // that promised 100 bytes and sent 60 sets ec here and is reported as a failure.
            if (socket_->state() != QAbstractSocket::ConnectedState && parser->is_header_done()) parser->put_eof(ec);
            if (!ec && parser->is_done()) return take(parser->release());
            *error = socket_->errorString();
            return false;
        }
        buffer += socket_->readAll();
    }
}

HttpResponse BlockingHttpClient::request(const QByteArray& method, const QString& path, const QByteArray& body,
                                         const QByteArray& contentType, const Headers& headers) {
    http::request<http::string_body> message;
    message.method_string(view(method));
    // `path` must be unencoded and without a query: "a b?c" becomes "a%20b%3Fc", and a "%20"
    // already present would become "%2520".
    const QByteArray target = QUrl::toPercentEncoding(path, "/:@!$&'()*+,;=-._~");
    message.target(view(target));
    message.version(11);
    const QByteArray host = origin_.host().toUtf8();
    message.set(http::field::host, view(host));
    if (!contentType.isEmpty()) message.set(http::field::content_type, view(contentType));
    // set() replaces a field of the same name, so the caller's headers win over the host and
    // content type above.
    for (const auto& [k, v] : headers) message.set(view(k), view(v));
    message.body().assign(body.constData(), static_cast<std::size_t>(body.size()));
    // Derives the length header from the body, so the body must be assigned first.
    message.prepare_payload();
    std::ostringstream text;
    text << message;
    const QByteArray req = QByteArray::fromStdString(text.str());

    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A failed connection is not tried again; its error goes straight into the exception
        // below.
        if (!ensureConnected(&error)) break;
        socket_->write(req);
        HttpResponse out;
        // The wait also returns false when nothing is left to write, so an empty write buffer
        // counts as success too.
        if (socket_->waitForBytesWritten(static_cast<int>(timeout_.count())) || socket_->bytesToWrite() == 0) {
            if (readResponse(out, &error)) return out;
        } else {
            error = socket_->errorString();
        }
        const bool wasFresh = fresh_;
        // Also keeps the rest of a half-read answer from being taken for the reply to the next
        // request. The second attempt therefore has a fresh connection, and its failure ends the
        // loop.
        socket_.reset();
        // A kept-alive connection the server had closed: one more try on a new connection. A fresh one that
        // failed means the server is gone (or slow): no second try, the request may have been applied.
        if (wasFresh) break;
    }
    throw cloud::Exception("unavailable", "No se pudo conectar con la nube en " + origin_.toString().toStdString() +
                                              ": " + error.toStdString());
}

}  // namespace localcloud::net
