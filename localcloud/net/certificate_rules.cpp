/*
 * Decides whether a TLS certificate can be used, judging only its validity dates and its subject
 * alternative names. One check serves the side that presents the certificate and returns a
 * sentence for the operator; the other serves the side that dials and compares the names with the
 * host. Both are pure functions of their arguments, and the current time is passed in.
 */
#include "localcloud/net/certificate_rules.h"

#if QT_CONFIG(ssl)
#include <QHostAddress>
#include <QSslCertificate>

namespace localcloud::net {

namespace {

// Gives the full UTC time and not only the date, as in 2030-01-31T18:00:00Z.
std::string day(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate).toStdString(); }

bool dnsNameMatches(const QString& pattern, const QString& host) {
    if (pattern.compare(host, Qt::CaseInsensitive) == 0) return true;
    if (!pattern.startsWith(QStringLiteral("*."))) return false;
    // The wildcard stands for one whole label, never for a dot, and never for the registrable part alone.
    const int dot = host.indexOf(QLatin1Char('.'));
    // Refuses a host without a dot, such as "localhost", and one whose first label is empty, such
    // as ".branch.lan".
    if (dot <= 0) return false;
    const QString suffix = pattern.mid(1);  // ".branch.lan"
    // "cloud1.branch.lan" leaves ".branch.lan" and matches; "a.b.branch.lan" leaves
    // ".b.branch.lan" and does not. "*.lan" fails because its suffix has a single dot.
    return suffix.count(QLatin1Char('.')) >= 2 && host.mid(dot).compare(suffix, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<std::string> serverCertificateRefusal(const QSslCertificate& certificate, const QDateTime& now) {
    if (certificate.subjectAlternativeNames().isEmpty())
        return "El certificado del servidor no tiene nombres alternativos (subjectAltName): las terminales no "
               "aceptan solo el nombre común. Hazlo de nuevo con los nombres (DNS) o direcciones (IP) de serverUrl, "
               "p. ej. -addext \"subjectAltName=DNS:cloud1.branch.lan\".";
    // Both date checks are strict, so a certificate is still accepted at the exact second it
    // starts or expires.
    if (certificate.expiryDate() < now)
        return "El certificado del servidor venció el " + day(certificate.expiryDate()) +
               ": las terminales no lo aceptarían. Renuévalo antes de iniciar.";
    if (certificate.effectiveDate() > now)
        return "El certificado del servidor aún no es válido (lo será desde el " + day(certificate.effectiveDate()) +
               "): revisa la fecha de este equipo o la del certificado.";
    return std::nullopt;
}

bool certificateNamesHost(const QSslCertificate& certificate, const QString& host) {
    const auto names = certificate.subjectAlternativeNames();
    const QHostAddress address(host);
    // A numeric host is compared with the IP entries alone; the same digits written in a DNS entry
    // do not count.
    if (!address.isNull()) {
        const auto ips = names.equal_range(QSsl::AlternativeNameEntryType::IpAddressEntry);
        for (auto it = ips.first; it != ips.second; ++it)
            if (QHostAddress(*it).isEqual(address, QHostAddress::StrictConversion)) return true;
        return false;
    }
    const auto dns = names.equal_range(QSsl::AlternativeNameEntryType::DnsEntry);
    for (auto it = dns.first; it != dns.second; ++it)
        if (dnsNameMatches(*it, host)) return true;
    return false;
}

}  // namespace localcloud::net
#endif
