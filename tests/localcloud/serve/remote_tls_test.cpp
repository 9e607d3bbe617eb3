// The served cloud over TLS: a terminal that trusts the server's certificate signs in, reads and listens.
#include "localcloud/net/http_client.h"
#include "localcloud/net/http_server.h"
#include "remote_fixture.h"
#include "support/test_certificates.h"

#include <QProcess>

using namespace remotetest;

namespace {

bool makeCertificate(const QString& dir, const QString& keyKind = "rsa:2048") {
    return testsupport::makeCertificate(dir, {.keyKind = keyKind});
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
    auto reg = t->firestore().doc("branches/suc-centro").onSnapshot([&](const cloud::DocumentSnapshot& s) {
        seen.push_back(s);
    });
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

// A key that is not the certificate's would fail every handshake, which terminals would see as a server that
// never answers: the server refuses to start and says why, in the process and in the command.
TEST(RemoteTls, AKeyOfAnotherCertificateIsRefusedAtStart) {
    QTemporaryDir one, other, ec;
    if (!makeCertificate(one.path()) || !makeCertificate(other.path()) || !makeCertificate(ec.path(), "ec"))
        GTEST_SKIP() << "openssl is not installed";
    const std::string refusal = "La llave del servidor no corresponde a su certificado.";
    struct Case {
        const char* name;
        QString certificate;
        QString key;
    };
    const std::vector<Case> cases{
        {"another RSA key", one.filePath("cert.pem"), other.filePath("key.pem")},
        {"an EC key for an RSA certificate", one.filePath("cert.pem"), ec.filePath("key.pem")},
        {"an RSA key for an EC certificate", ec.filePath("cert.pem"), one.filePath("key.pem")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        localcloud::net::HttpServer http([](auto, auto) {});
        try {
            http.useTls(c.certificate, c.key);
            ADD_FAILURE() << "accepted";
        } catch (const cloud::Exception& e) {
            EXPECT_EQ(e.code(), "invalid-argument");
            EXPECT_EQ(e.message(), refusal);
        }
        EXPECT_FALSE(http.tls());
    }
    // Matching pairs are taken, EC as well as RSA.
    for (const QTemporaryDir* d : {&one, &ec}) {
        localcloud::net::HttpServer http([](auto, auto) {});
        EXPECT_NO_THROW(http.useTls(d->filePath("cert.pem"), d->filePath("key.pem")));
        EXPECT_TRUE(http.tls());
    }

    QTemporaryDir store;
    QProcess serve;
    serve.start(CORVANE_CLOUD_BIN, {"--store", store.filePath("store.sqlite"), "serve", "--listen", "127.0.0.1:0",
                                    "--tls-cert", one.filePath("cert.pem"), "--tls-key", other.filePath("key.pem")});
    ASSERT_TRUE(serve.waitForFinished(30000));
    EXPECT_NE(serve.exitCode(), 0);
    EXPECT_TRUE(serve.readAllStandardError().contains(QByteArray::fromStdString(refusal)));
}
