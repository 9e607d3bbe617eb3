#pragma once
// Compact JSON Web Tokens signed with HMAC-SHA256, the ID tokens of the local auth provider.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace localcloud::jwt {

std::string base64UrlEncode(std::string_view bytes);
// Strict: the URL-safe alphabet only, no padding required; nullopt on anything else.
std::optional<std::string> base64UrlDecode(std::string_view text);

// "<header>.<claims>.<signature>" with the header {"alg":"HS256","typ":"JWT"}.
std::string signHs256(const nlohmann::json& claims, std::string_view secret);

// The claims when the token has three parts, its header names exactly HS256 and the signature matches
// (compared in constant time); nullopt otherwise. Claim values are the caller's to check.
std::optional<nlohmann::json> verifyHs256(std::string_view token, std::string_view secret, std::string* why = nullptr);

}  // namespace localcloud::jwt
