/*
 * Builds and checks tokens of three base64url parts without padding. Signing and verifying run the
 * same hmac over the encoded text of the first two parts, so the check covers the exact characters
 * received and never re-serialised JSON. No state is kept, and a bad token is reported as nullopt
 * with a short reason instead of an exception.
 */
#include "localcloud/auth/jwt.h"

#include <QByteArray>

#include <sodium.h>

namespace localcloud::jwt {
namespace {

// The init, update, final form takes a key of any length, where the one-call form expects exactly
// 32 bytes. The result is raw bytes, not hex.
std::string hmac(std::string_view data, std::string_view secret) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    crypto_auth_hmacsha256_final(&st, mac);
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

void fail(std::string* why, const char* reason) {
    if (why) *why = reason;
}

}  // namespace

std::string base64UrlEncode(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    for (char c : text) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    // Four characters carry three bytes, so a remainder of 2 or 3 gives one or two more; a single
    // leftover character has 6 bits, less than a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())),
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return r.decoded.toStdString();
}

std::string signHs256(const nlohmann::json& claims, std::string_view secret) {
    const std::string signingInput =
        base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64UrlEncode(claims.dump());
    return signingInput + "." + base64UrlEncode(hmac(signingInput, secret));
}

std::optional<nlohmann::json> verifyHs256(std::string_view token, std::string_view secret, std::string* why) {
    const auto dot1 = token.find('.');
    if (dot1 == std::string_view::npos) return fail(why, "malformed"), std::nullopt;
    const auto dot2 = token.find('.', dot1 + 1);
    if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos)
        return fail(why, "malformed"), std::nullopt;

    const auto header = base64UrlDecode(token.substr(0, dot1));
    const auto payload = base64UrlDecode(token.substr(dot1 + 1, dot2 - dot1 - 1));
    const auto signature = base64UrlDecode(token.substr(dot2 + 1));
    if (!header || !payload || !signature) return fail(why, "malformed"), std::nullopt;

    // With exceptions off, invalid JSON gives a value that is not an object, and so fails below.
    // Pinning the algorithm keeps the token from choosing how it is checked.
    const auto h = nlohmann::json::parse(*header, nullptr, false);
    if (!h.is_object() || !h.contains("alg") || !h["alg"].is_string() || h["alg"].get<std::string>() != "HS256")
        return fail(why, "algorithm"), std::nullopt;

    // sodium_memcmp reads the same number of bytes from both sides, so the lengths must agree
    // first.
    if (signature->size() != crypto_auth_hmacsha256_BYTES) return fail(why, "signature"), std::nullopt;
    const std::string expected = hmac(token.substr(0, dot2), secret);
    if (sodium_memcmp(expected.data(), signature->data(), expected.size()) != 0)
        return fail(why, "signature"), std::nullopt;

    auto claims = nlohmann::json::parse(*payload, nullptr, false);
    if (!claims.is_object()) return fail(why, "malformed"), std::nullopt;
    return claims;
}

}  // namespace localcloud::jwt
