#pragma once
// TLS certificates made for a test with the openssl command: self-signed, for 127.0.0.1 unless told
// otherwise, written as <dir>/cert.pem and <dir>/key.pem.
//
//   QTemporaryDir certs;
//   if (!testsupport::makeCertificate(certs.path())) GTEST_SKIP() << "openssl is not installed";
//   testsupport::makeCertificate(other.path(), {.altNames = {}});        // a common name and nothing else
//   testsupport::makeCertificate(old.path(), {.validFrom = "20200101000000Z", .validUntil = "20200102000000Z"});

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

struct CertificateFields {
    QString commonName = QStringLiteral("127.0.0.1");
    QString altNames = QStringLiteral("IP:127.0.0.1");  // the subjectAltName extension; empty: none at all
    QString keyKind = QStringLiteral("rsa:2048");       // or "ec" (prime256v1)
    // Dates of validity as openssl takes them ("20200101000000Z"); both empty: from now, for two days.
    QString validFrom;
    QString validUntil;
};

inline bool runOpenssl(const QString& dir, const QStringList& args) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) return false;
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(openssl, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// False when openssl is missing or fails.
inline bool makeCertificate(const QString& dir, const CertificateFields& fields = {}) {
    QStringList key{QStringLiteral("-newkey"), fields.keyKind};
    if (fields.keyKind == QLatin1String("ec"))
        key << QStringLiteral("-pkeyopt") << QStringLiteral("ec_paramgen_curve:prime256v1");
    QStringList names{QStringLiteral("-nodes"), QStringLiteral("-subj"), "/CN=" + fields.commonName};
    if (!fields.altNames.isEmpty()) names << QStringLiteral("-addext") << "subjectAltName=" + fields.altNames;
    names << QStringLiteral("-keyout") << dir + "/key.pem";
    if (fields.validFrom.isEmpty() && fields.validUntil.isEmpty())
        return runOpenssl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
                                   QStringList{QStringLiteral("-days"), QStringLiteral("2")} + names +
                                   QStringList{QStringLiteral("-out"), dir + "/cert.pem"});
    // Dates of one's choosing need a (throwaway) certificate authority of openssl's own.
    QFile config(dir + "/ca.cnf");
    if (!config.open(QIODevice::WriteOnly)) return false;
    config.write(
        "[ca]\ndefault_ca = here\n[here]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
        "default_md = sha256\npolicy = anything\ncopy_extensions = copy\n[anything]\ncommonName = supplied\n");
    config.close();
    QFile(dir + "/index.txt").open(QIODevice::WriteOnly);
    QFile serial(dir + "/serial");
    if (!serial.open(QIODevice::WriteOnly)) return false;
    serial.write("01\n");
    serial.close();
    return runOpenssl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-new")} + key + names +
                               QStringList{QStringLiteral("-out"), dir + "/request.pem"}) &&
           runOpenssl(dir,
                      {QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"), dir + "/ca.cnf",
                       QStringLiteral("-selfsign"), QStringLiteral("-keyfile"), dir + "/key.pem", QStringLiteral("-in"),
                       dir + "/request.pem", QStringLiteral("-out"), dir + "/cert.pem", QStringLiteral("-startdate"),
                       fields.validFrom, QStringLiteral("-enddate"), fields.validUntil});
}

}  // namespace testsupport
