// The served cloud's certificates: a server starts only on one that terminals would take (its names among
// the subject alternative names, valid today), and a terminal takes a server only when one of those names
// is the host it dialled — the common name alone is no name, even where Qt would take it.
#include "localcloud/client/cloud_link.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/net/http_server.h"
#include "remote_fixture.h"
#include "support/test_certificates.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <future>

using namespace remotetest;

namespace {

// A TLS server that answers every request with 200 and counts the requests it read.
class AnyTlsServer : public QTcpServer {
public:
    AnyTlsServer(const QString& dir) {
        QFile c(dir + "/cert.pem"), k(dir + "/key.pem");
        EXPECT_TRUE(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
        certificate_ = QSslCertificate(c.readAll(), QSsl::Pem);
        key_ = QSslKey(k.readAll(), QSsl::Rsa, QSsl::Pem);
        EXPECT_TRUE(listen(QHostAddress::LocalHost, 0));
    }
    int requests = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* s = new QSslSocket(this);
        s->setSocketDescriptor(descriptor);
        s->setLocalCertificate(certificate_);
        s->setPrivateKey(key_);
        auto seen = std::make_shared<QByteArray>();
        connect(s, &QSslSocket::readyRead, this, [this, s, seen] {
            *seen += s->readAll();
            if (!seen->contains("\r\n\r\n")) return;
            seen->clear();
            ++requests;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        });
        s->startServerEncryption();
    }

private:
    QSslCertificate certificate_;
    QSslKey key_;
};

// Trusts a certificate for the rest of the test program (as a terminal's caFile does).
void trust(const QString& file) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(file, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(conf);
}

}  // namespace

TEST(Certificates, AServerStartsOnlyOnACertificateTerminalsWouldTake) {
    const struct {
        const char* name;
        testsupport::CertificateFields fields;
        const char* refusal;  // nullptr: it starts
    } cases[] = {
        {"its address among the alternative names", {}, nullptr},
        {"a DNS name among them", {.commonName = "cloud1.branch.lan", .altNames = "DNS:cloud1.branch.lan"}, nullptr},
        {"a common name alone", {.altNames = {}}, "no tiene nombres alternativos"},
        {"expired", {.validFrom = "20200101000000Z", .validUntil = "20200102000000Z"}, "venció el 2020-01-02"},
        {"not valid yet", {.validFrom = "20990101000000Z", .validUntil = "20990102000000Z"}, "aún no es válido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir certs;
        if (!testsupport::makeCertificate(certs.path(), c.fields)) GTEST_SKIP() << "openssl is not installed";
        localcloud::net::HttpServer http([](auto, auto) {});
        try {
            http.useTls(certs.filePath("cert.pem"), certs.filePath("key.pem"));
            EXPECT_EQ(c.refusal, nullptr) << "started";
        } catch (const cloud::Exception& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_EQ(e.code(), "invalid-argument");
            EXPECT_NE(e.message().find(c.refusal), std::string::npos) << e.message();
        }
        if (!c.refusal) continue;
        // The command says it and stops, before it serves anything.
        QTemporaryDir store;
        QProcess serve;
        serve.start(CORVANE_CLOUD_BIN,
                    {"--store", store.filePath("store.sqlite"), "serve", "--listen", "127.0.0.1:0", "--tls-cert",
                     certs.filePath("cert.pem"), "--tls-key", certs.filePath("key.pem")});
        ASSERT_TRUE(serve.waitForFinished(30000));
        EXPECT_NE(serve.exitCode(), 0);
        EXPECT_TRUE(serve.readAllStandardError().contains(c.refusal));
        EXPECT_FALSE(serve.readAllStandardOutput().contains("Sirviendo"));
    }
}

TEST(Certificates, ATerminalTakesAServerOnlyByTheAlternativeNamesOfItsCertificate) {
    const struct {
        const char* name;
        testsupport::CertificateFields fields;
        bool taken;
    } cases[] = {
        {"its address among the alternative names", {}, true},
        {"the common name alone", {.altNames = {}}, false},
        {"the common name, and alternative names of other hosts", {.altNames = "DNS:otro.example,IP:10.9.9.9"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir certs;
        if (!testsupport::makeCertificate(certs.path(), c.fields)) GTEST_SKIP() << "openssl is not installed";
        trust(certs.filePath("cert.pem"));
        AnyTlsServer server(certs.path());
        const QUrl origin(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
        localcloud::CloudLink link(std::make_shared<localcloud::ServerList>(QStringList{origin.toString()}));
        // A blocking call, made off this thread as the terminal makes it, while this thread serves.
        auto answer = std::async(std::launch::async, [&link, origin] {
            try {
                return std::to_string(link.postTo(origin, "/documents/get", "{}", "application/json", "").status);
            } catch (const cloud::Exception& e) {
                return e.code() + ": " + e.message();
            }
        });
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(30)));
        const std::string got = answer.get();
        if (c.taken) {
            EXPECT_EQ(got, "200");
            EXPECT_EQ(server.requests, 1);
        } else {
            EXPECT_NE(got.find("unavailable: "), std::string::npos) << got;
            EXPECT_NE(got.find("subjectAltName"), std::string::npos) << got;
            EXPECT_EQ(server.requests, 0) << "the request was sent to a server the terminal does not take";
        }
    }
}
