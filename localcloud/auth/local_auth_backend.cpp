#include "localcloud/auth/local_auth_backend.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <exception>
#include <optional>

namespace localcloud {
namespace {

struct Outcome {
    std::optional<cloud::TokenReply> reply;
    std::exception_ptr error;
};

// Starts fn on the global thread pool. (Kept out of coroutines: lambdas with captures inside coroutine
// bodies are miscompiled by some compilers.)
QFuture<Outcome> startOffThread(std::function<cloud::TokenReply()> fn) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, fn = std::move(fn)] {
        Outcome o;
        try {
            o.reply = fn();
        } catch (...) {
            o.error = std::current_exception();
        }
        promise->addResult(std::move(o));
        promise->finish();
    });
    return future;
}

// The awaiting coroutine resumes on its own thread's event loop.
QCoro::Task<cloud::TokenReply> awaitOutcome(QFuture<Outcome> future) {
    const Outcome o = co_await future;
    if (o.error) std::rethrow_exception(o.error);
    co_return *o.reply;
}

}  // namespace

QCoro::Task<cloud::TokenReply> LocalAuthBackend::signUp(std::string email, std::string password) {
    auto p = provider_;
    return awaitOutcome(startOffThread([p, email = std::move(email), password = std::move(password)] { return p->signUp(email, password); }));
}

QCoro::Task<cloud::TokenReply> LocalAuthBackend::signInWithPassword(std::string email, std::string password) {
    auto p = provider_;
    return awaitOutcome(startOffThread(
        [p, email = std::move(email), password = std::move(password)] { return p->signInWithPassword(email, password); }));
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
