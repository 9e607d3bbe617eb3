#pragma once
// Helpers for tests that drive the event loop.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace testsupport {

// Runs the event loop until `done()` holds or the time-out passes; returns done().
inline bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for a while (lets queued deliveries arrive).
inline void spinFor(std::chrono::milliseconds d) {
    QDeadlineTimer deadline(d);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Awaits a task from plain test code. A failure of the task is rethrown here (QCoro::waitFor alone would
// wait forever for a task that throws after its first suspension).
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    std::optional<T> result;
    QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& e, std::optional<T>& r) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(task), error, result));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<void> t, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

}  // namespace testsupport
