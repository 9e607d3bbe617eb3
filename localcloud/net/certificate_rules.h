#pragma once
// What a TLS certificate of the cloud must hold. A server starts only with a certificate that is valid now
// and names its host the way terminals check it: among its subject alternative names (DNS names or IP
// addresses), the common name alone being no name at all. A terminal takes a server only when one of those
// names is the host it dialled.
//
//   if (auto why = net::serverCertificateRefusal(cert, corvane::Clock::now())) throw ...;   // at start
//   if (!net::certificateNamesHost(reply->sslConfiguration().peerCertificate(), url.host())) reply->abort();

#include <QDateTime>
#include <QString>
#include <QtNetwork/qtnetworkglobal.h>

#include <optional>
#include <string>

#if QT_CONFIG(ssl)
class QSslCertificate;

namespace localcloud::net {

// Why a server may not serve with `certificate` at `now`: no subject alternative name, expired, or not yet
// valid (a Spanish sentence naming what to do); nothing when it may.
std::optional<std::string> serverCertificateRefusal(const QSslCertificate& certificate, const QDateTime& now);

// Whether `host` (a DNS name, or an IP address) is among the certificate's subject alternative names. A DNS
// name matches exactly, capitals aside, or through a wildcard standing for its whole leftmost label
// ("*.branch.lan" names "cloud1.branch.lan"); the common name is never read.
bool certificateNamesHost(const QSslCertificate& certificate, const QString& host);

}  // namespace localcloud::net
#endif
