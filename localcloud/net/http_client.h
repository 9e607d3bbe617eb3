#pragma once
// A blocking HTTP/1.1 client for tests, benchmarks and tools that talk to a served cloud directly (the
// terminal's network backends use the cloud link, client/cloud_link.h). It keeps one connection alive
// between calls and uses it only from the thread that made the client (Qt sockets belong to one thread). Plain http is
// refused for any host but the loopback: a cloud on another computer is reached over https only.
//
//   net::BlockingHttpClient http(QUrl("https://cloud.example:8443"));
//   net::HttpResponse r = http.post("/documents/get", body, "application/json", {{"Authorization", "Bearer ..."}});

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QTcpSocket;

namespace localcloud::net {

struct HttpResponse {
    int status = 0;
    std::map<QByteArray, QByteArray> headers;  // lower-cased names
    QByteArray body;
};

// Whether the address may be reached: https anywhere, http only on the loopback (127.0.0.0/8, ::1,
// "localhost"). `why` tells what is wrong otherwise.
bool isAllowedCloudAddress(const QUrl& url, QString* why = nullptr);
// Whether a host names the loopback.
bool isLoopbackHost(const QString& host);

class BlockingHttpClient {
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    // Throws cloud::Exception("invalid-argument") for an address isAllowedCloudAddress refuses.
    explicit BlockingHttpClient(QUrl origin, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~BlockingHttpClient();

    // Sends one request and waits for its answer. Throws cloud::Exception("unavailable") when the server
    // cannot be reached or the connection breaks before an answer (a kept-alive connection that the
    // server closed meanwhile is retried once on a new one).
    HttpResponse request(const QByteArray& method, const QString& path, const QByteArray& body,
                         const QByteArray& contentType, const Headers& headers = {});
    HttpResponse post(const QString& path, const QByteArray& body, const QByteArray& contentType,
                      const Headers& headers = {}) {
        return request("POST", path, body, contentType, headers);
    }

    const QUrl& origin() const { return origin_; }
    void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }

private:
    bool ensureConnected(QString* error);
    bool readResponse(HttpResponse& out, QString* error);

    QUrl origin_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<QTcpSocket> socket_;
    bool fresh_ = false;
};

}  // namespace localcloud::net
