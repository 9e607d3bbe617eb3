/*
 * Hands sign-up and password sign-in to the thread pool through tokenReplyOffThread, while
 * credential sign-in, token refresh and sign-out call the provider directly on the caller's
 * thread.
 */
#include "localcloud/auth/local_auth_backend.h"

#include "localcloud/auth/off_thread.h"

namespace localcloud {

QCoro::Task<cloud::TokenReply> LocalAuthBackend::signUp(std::string email, std::string password) {
    // The job captures this shared_ptr copy and not the backend itself, so the provider lives
    // until the work ends even if the backend is destroyed meanwhile.
    auto p = provider_;
    return tokenReplyOffThread(
        [p, email = std::move(email), password = std::move(password)] { return p->signUp(email, password); });
}

QCoro::Task<cloud::TokenReply> LocalAuthBackend::signInWithPassword(std::string email, std::string password) {
    auto p = provider_;
    return tokenReplyOffThread([p, email = std::move(email), password = std::move(password)] {
        return p->signInWithPassword(email, password);
    });
}

QCoro::Task<cloud::TokenReply> LocalAuthBackend::signInWithCredential(cloud::OAuthCredential credential) {
    co_return provider_->signInWithCredential(credential);
}

QCoro::Task<cloud::TokenReply> LocalAuthBackend::refreshIdToken(std::string refreshToken) {
    co_return provider_->refreshIdToken(refreshToken);
}

QCoro::Task<void> LocalAuthBackend::signOut(std::string refreshToken) {
    provider_->signOut(refreshToken);
    co_return;
}

}  // namespace localcloud
