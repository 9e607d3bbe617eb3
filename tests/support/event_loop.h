#pragma once
// Helpers for tests that drive the event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <QCoro/QCoroTask>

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

// Awaits a task from plain test code. A failure of the task is thrown here (QCoro::waitFor of this
// QCoro version would wait forever for a task that ends in an exception).
template <typename T>
T await(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<T> result;
    auto run = [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::exception_ptr& e,
                  std::optional<T>& r) -> QCoro::Task<void> {
        try {
            r.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    };
    auto runner = run(std::move(task), loop, done, error, result);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<void>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    auto run = [](QCoro::Task<void> t, QEventLoop& l, bool& d, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    };
    auto runner = run(std::move(task), loop, done, error);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

}  // namespace testsupport
