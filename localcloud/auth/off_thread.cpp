/*
 * Turns a blocking function into an awaitable task: startOffThread runs it on the global pool and
 * stores its reply or exception in an Outcome, which awaitOutcome unpacks once the future is
 * finished.
 */
#include "localcloud/auth/off_thread.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <optional>

namespace localcloud {
namespace {

struct Outcome {
    // Once the work has ended either this or error is set, so awaitOutcome may dereference it
    // after finding no error.
    std::optional<cloud::TokenReply> reply;
    std::exception_ptr error;
};

// Kept out of the coroutine: lambdas with captures inside coroutine bodies are miscompiled by some
// compilers.
QFuture<Outcome> startOffThread(std::function<cloud::TokenReply()> work) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        Outcome o;
        try {
            o.reply = work();
        } catch (...) {
            // An exception must not leave a pool job, so it travels as a value and is rethrown in
            // the awaiting coroutine.
            o.error = std::current_exception();
        }
        promise->addResult(std::move(o));
        promise->finish();
    });
    return future;
}

QCoro::Task<cloud::TokenReply> awaitOutcome(QFuture<Outcome> future) {
    const Outcome o = co_await future;
    if (o.error) std::rethrow_exception(o.error);
    co_return *o.reply;
}

}  // namespace

QCoro::Task<cloud::TokenReply> tokenReplyOffThread(std::function<cloud::TokenReply()> work) {
    return awaitOutcome(startOffThread(std::move(work)));
}

}  // namespace localcloud
