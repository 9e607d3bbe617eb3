#pragma once
// The authentication provider behind cloud::Auth. The local cloud's provider is the one we ship
// (localcloud/auth); a remote one would speak the same shapes over HTTP.
//
// Every operation fails with cloud::AuthException carrying one of the codes listed in cloud/auth.h.

#include "cloud/auth.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <string>

namespace cloud {

// What a sign-up, a sign-in or a token refresh gives back.
struct TokenReply {
    std::string uid;
    std::string email;
    std::string idToken;
    std::string refreshToken;
    std::int64_t expiresIn = 3600;  // seconds the ID token stays valid
};

class AuthBackend {
public:
    virtual ~AuthBackend() = default;

    // Creates the account and signs it in.
    virtual QCoro::Task<TokenReply> signUp(std::string email, std::string password) = 0;
    virtual QCoro::Task<TokenReply> signInWithPassword(std::string email, std::string password) = 0;
    virtual QCoro::Task<TokenReply> signInWithCredential(OAuthCredential credential) = 0;
    // A new ID token for the refresh token; the refresh token stays the same.
    virtual QCoro::Task<TokenReply> refreshIdToken(std::string refreshToken) = 0;
    // Revokes the refresh token.
    virtual QCoro::Task<void> signOut(std::string refreshToken) = 0;
};

}  // namespace cloud
