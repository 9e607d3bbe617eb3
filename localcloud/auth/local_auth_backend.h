#pragma once
// cloud::AuthBackend over the in-process AuthProvider. The provider's slow steps (password hashing) run on
// a worker thread so that the UI's event loop keeps turning; results come back on the caller's loop.

#include "cloud/auth_backend.h"
#include "localcloud/auth/auth_provider.h"

#include <memory>

namespace localcloud {

class LocalAuthBackend : public cloud::AuthBackend {
public:
    explicit LocalAuthBackend(std::shared_ptr<AuthProvider> provider) : provider_(std::move(provider)) {}

    QCoro::Task<cloud::TokenReply> signUp(std::string email, std::string password) override;
    QCoro::Task<cloud::TokenReply> signInWithPassword(std::string email, std::string password) override;
    QCoro::Task<cloud::TokenReply> signInWithCredential(cloud::OAuthCredential credential) override;
    QCoro::Task<cloud::TokenReply> refreshIdToken(std::string refreshToken) override;
    QCoro::Task<void> signOut(std::string refreshToken) override;

    AuthProvider& provider() { return *provider_; }

private:
    std::shared_ptr<AuthProvider> provider_;
};

}  // namespace localcloud
