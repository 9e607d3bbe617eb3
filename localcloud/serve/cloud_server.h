#pragma once
// The local cloud served to terminals on other computers (`corvane-cloud serve`): authentication, the
// document database (get, writes, queries, live listeners, optimistic transactions), the cloud functions
// and the release manifest, over one HTTP port.
//
//   POST /auth/signUp | /auth/signInWithPassword   {email, password}  -> {uid, email, idToken, refreshToken, expiresIn}
//   POST /auth/token      {grant_type: "refresh_token", refresh_token} -> {uid, idToken, refreshToken, expiresIn}
//   POST /auth/signOut    {refresh_token}                               -> {}
//   /documents/...        see localcloud/net/wire.h; every call needs a bearer ID token and passes the
//                         access rules (localcloud/serve/access_rules.h)
//   POST /functions/<name>, GET /corvane-releases/windows/<file>        as the embedded server answers them
//
// One router takes them all, each family of routes a controller of its own (server/routes.h) over its
// service: the auth backend for /auth, the document service (serve/document_service.h) for /documents.
//
// Several server processes may serve one store (an SQLite file on one computer, or one PostgreSQL
// database): each notices the others' commits through the store.
// Listening on anything but the loopback needs a certificate and key (TLS).

#include "localcloud/net/http_server.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <iosfwd>
#include <memory>

namespace cloud {
class DocumentBackend;
class Firestore;
}  // namespace cloud

namespace localcloud {

class AuthProvider;

struct ServeOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;         // 0: any free port
    QString storeFile;        // the SQLite store file or a postgresql:// address (required); it holds
                              // the accounts and the signing secret too
    QString secretFile;       // a signing secret kept in a file by older installations, taken into a
                              // store that has none yet; empty: jwt-secret.bin beside an SQLite store
    QString releasesDir;      // empty: releases/ beside the store
    QString certificateFile;  // PEM; required when address is not the loopback
    QString privateKeyFile;
    net::HttpLimits limits;
    bool seedWhenEmpty = false;  // write the demo installation into an empty store
    std::ostream* seedOutput = nullptr;
    // How long a caller's memberships are trusted before they are read again.
    int scopeCacheMillis = 2000;
};

class CloudServer : public QObject {
public:
    // Opens the store and starts listening. Throws cloud::Exception: "invalid-argument" for a non-loopback
    // address without TLS or unreadable TLS files, "unavailable" when the port is taken.
    static std::unique_ptr<CloudServer> start(ServeOptions options);
    ~CloudServer() override;

    quint16 port() const;
    QString origin() const;  // "http://127.0.0.1:<port>" or https://...
    net::HttpServer& http();
    cloud::Firestore& firestore();
    AuthProvider& authProvider();
    // The number of live event streams and listeners, for tests and diagnostics.
    int streamCount() const;
    int listenerCount() const;

    struct Impl;

private:
    CloudServer();
    std::unique_ptr<Impl> d_;
};

// Checks the TLS rule for a listening address: nothing when it may listen, else why not.
std::optional<std::string> listenRefusal(const QHostAddress& address, bool hasCertificate);

}  // namespace localcloud
