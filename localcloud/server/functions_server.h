#pragma once
// The local cloud's HTTP server on 127.0.0.1 (an ephemeral port unless told otherwise): the same HTTP layer
// (net/http_server.h) and the same route families (server/routes.h) as `corvane-cloud serve`.
//
//   POST /functions/<name>                    a cloud function of the registry (localcloud/functions)
//   GET  /corvane-releases/windows/<file>     the release manifest latest.json and the installers beside it,
//                                             from <releases folder>/windows/
//
// Functions take POST only (405), a JSON object body of at most 1 MiB (413, from the declared length,
// before any of the body is read) nested at most 32 levels deep
// (400, checked before the body is parsed) and a valid bearer ID token
// (401 "Tu sesión expiró. Inicia sesión de nuevo."). Every reply is a JSON object with
// `Content-Type: application/json; charset=utf-8` (the installers excepted). Each request is logged with
// method, path, status, uid and duration under the record name "LocalCloud.server"; never a header value,
// a token or a body.
//
// With a certificate and key (PEM files) the server speaks HTTPS and its addresses begin with https://.

#include "cloud/value_json.h"
#include "localcloud/functions/function_registry.h"
#include "localcloud/net/http_server.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace localcloud {

class AuthProvider;

// The server lives on a thread of its own: parsing bodies and running the functions' store transactions
// (which may wait seconds for another terminal's write lock) never holds up the thread that made it.
// A function's coroutine therefore runs on the server's thread; it reaches the store through ctx.db, whose
// calls are safe from any thread.
class FunctionsServer : public QObject {
public:
    FunctionsServer(FunctionRegistry registry, cloud::Firestore& db, AuthProvider& auth, QString releasesDir,
                    QObject* parent = nullptr);
    ~FunctionsServer() override;

    // Listens on 127.0.0.1 (port 0: any free port). Returns the port; throws cloud::Exception("unavailable")
    // when it cannot listen.
    quint16 start(quint16 port = 0);
    // Before start(): serve HTTPS with these PEM files. Throws cloud::Exception("invalid-argument") when
    // they cannot be read or the key is not the certificate's.
    void useTls(const QString& certificateFile, const QString& privateKeyFile);

    quint16 port() const { return port_; }
    QString origin() const;              // "http://127.0.0.1:<port>"
    QString functionsBaseUrl() const;    // "<origin>/functions"
    QString releaseManifestUrl() const;  // "<origin>/corvane-releases/windows/latest.json"

    // Before start(): the HTTP layer's limits (body and head sizes, time-outs).
    net::HttpLimits& limits() { return limits_; }
    // Add functions before start().
    FunctionRegistry& registry() { return registry_; }

private:
    struct Http;
    void stop();

    FunctionRegistry registry_;
    cloud::Firestore& db_;
    AuthProvider& auth_;
    QString releasesDir_;
    quint16 port_ = 0;
    bool tls_ = false;
    net::HttpLimits limits_;
    std::unique_ptr<Http> http_;  // the router and the listening server, which lives on thread_ once started
    std::unique_ptr<QThread> thread_;
};

}  // namespace localcloud
