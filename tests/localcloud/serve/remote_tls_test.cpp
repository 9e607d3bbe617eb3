// The served cloud over TLS: a terminal that trusts the server's certificate signs in, reads and listens.
#include "remote_fixture.h"

#include "localcloud/net/http_client.h"

#include <QProcess>
#include <QStandardPaths>

using namespace remotetest;

namespace {

// A self-signed certificate for 127.0.0.1 made with the openssl command; false when it is missing.
bool makeCertificate(const QString& dir) {
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty()) return false;
    QProcess p;
    p.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                      "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

}  // namespace

TEST(RemoteTls, TerminalsReachAServerOverTls) {
    QTemporaryDir certs;
    if (!makeCertificate(certs.path())) GTEST_SKIP() << "openssl is not installed";
    localcloud::ServeOptions o;
    o.certificateFile = certs.filePath("cert.pem");
    o.privateKeyFile = certs.filePath("key.pem");
    ServedCloud cloud(o);
    ASSERT_TRUE(cloud.server->origin().startsWith("https://"));

    localcloud::RemoteCloudOptions ro;
    ro.servers = {cloud.server->origin()};
    ro.caFile = certs.filePath("cert.pem");
    ro.sessionFile = cloud.dir() + "/tls-session.json";
    ro.installInstances = false;
    auto t = testsupport::await(localcloud::RemoteCloud::connect(ro));
    ServedCloud::signIn(*t, cloud.cashier);
    EXPECT_TRUE(testsupport::await(t->firestore().doc("branches/suc-centro").get()).exists());
    std::vector<cloud::DocumentSnapshot> seen;
    auto reg = t->firestore().doc("branches/suc-centro").onSnapshot([&](const cloud::DocumentSnapshot& s) { seen.push_back(s); });
    EXPECT_TRUE(testsupport::spinUntil([&] { return !seen.empty(); }, std::chrono::seconds(10)));

    // Plain http to the TLS port gets no answer it could take for one.
    QUrl plain(cloud.server->origin());
    plain.setScheme("http");
    localcloud::net::BlockingHttpClient http(plain, std::chrono::milliseconds(2000));
    try {
        const auto r = http.post("/documents/get", "{}", "application/json");
        EXPECT_NE(r.status, 200);
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "unavailable");
    }
}
