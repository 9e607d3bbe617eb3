/*
 * Draws random alphanumeric strings and derives a PKCE challenge from a verifier.
 */
#include "features/auth/data/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace pkce {

QString randomToken(int length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the closing NUL, so 63 - 1 keeps it out of the draw: bounded(62) gives an
    // index from 0 to 61.
    constexpr quint32 kSize = sizeof(kAlphabet) - 1;  // 62
    QString out;
    out.reserve(length);
    auto* rng = QRandomGenerator::system();  // the OS's secure source
    for (int i = 0; i < length; ++i) out.append(QLatin1Char(kAlphabet[rng->bounded(kSize)]));
    return out;
}

QString codeChallenge(const QString& verifier) {
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace pkce
