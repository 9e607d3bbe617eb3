#pragma once
// The random values and the code challenge of an OAuth 2.0 authorization-code flow with PKCE (RFC 7636).

#include <QByteArray>
#include <QString>

namespace pkce {

// `length` characters drawn from A-Z, a-z and 0-9 with the system's cryptographically secure source.
QString randomToken(int length);
// A fresh state (25 characters) and code verifier (80 characters).
inline QString newState() { return randomToken(25); }
inline QString newCodeVerifier() { return randomToken(80); }
// The "S256" challenge: unpadded base64url of the SHA-256 digest of the verifier's UTF-8 bytes.
QString codeChallenge(const QString& verifier);

}  // namespace pkce
