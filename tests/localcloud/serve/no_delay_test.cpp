// Small writes leave at once on every kept connection: the server's sockets (answers, and the events of a
// listen stream) and the blocking client's set TCP_NODELAY, so that no write waits for the peer's delayed
// acknowledgement of the one before. Read from the sockets themselves, plain and over TLS.
#include "localcloud/net/http_client.h"
#include "remote_fixture.h"
#include "support/test_certificates.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace remotetest;

namespace {

struct Ends {
    quint16 local = 0;
    quint16 peer = 0;
    bool noDelay = false;
};

// This process's TCP connections on IPv4 whose peer port or local port is `port`.
std::vector<Ends> connectionsOn(quint16 port) {
    std::vector<Ends> out;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return out;
    while (const dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0') continue;
        sockaddr_in local{}, peer{};
        socklen_t ll = sizeof local, lp = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
            local.sin_family != AF_INET)
            continue;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &lp) != 0) continue;
        Ends ends{ntohs(local.sin_port), ntohs(peer.sin_port)};
        if (ends.local != port && ends.peer != port) continue;
        int value = 0;
        socklen_t lv = sizeof value;
        if (getsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_NODELAY, &value, &lv) != 0) continue;
        ends.noDelay = value != 0;
        out.push_back(ends);
    }
    closedir(dir);
    return out;
}

}  // namespace

TEST(NoDelay, BothEndsOfAKeptConnectionSendSmallWritesAtOnce) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        QTemporaryDir certs;
        localcloud::ServeOptions options;
        if (tls) {
            if (!testsupport::makeCertificate(certs.path())) GTEST_SKIP() << "openssl is not installed";
            options.certificateFile = certs.filePath("cert.pem");
            options.privateKeyFile = certs.filePath("key.pem");
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.addCaCertificates(QSslCertificate::fromPath(options.certificateFile, QSsl::Pem));
            QSslConfiguration::setDefaultConfiguration(conf);
        }
        ServedCloud cloud(options);
        const QUrl origin(cloud.server->origin());
        const auto port = static_cast<quint16>(origin.port());
        // A kept connection of the blocking client; the answer (401, no token) does not matter.
        localcloud::net::BlockingHttpClient http(origin);
        EXPECT_EQ(http.post("/documents/get", "{}", "application/json").status, 401);

        // Both ends are sockets of this process: the client's, whose peer is the server's port, and the
        // server's, whose local port it is.
        std::vector<Ends> ends;
        ASSERT_TRUE(testsupport::spinUntil([&] {
            ends = connectionsOn(port);
            return ends.size() >= 2;
        }));
        int clients = 0, servers = 0;
        for (const Ends& e : ends) {
            SCOPED_TRACE(std::to_string(e.local) + " -> " + std::to_string(e.peer));
            (e.peer == port ? clients : servers) += 1;
            EXPECT_TRUE(e.noDelay);
        }
        EXPECT_GE(clients, 1);
        EXPECT_GE(servers, 1);
    }
}
