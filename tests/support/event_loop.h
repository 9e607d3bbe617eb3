#pragma once
// Helpers for tests that drive the event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <functional>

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

namespace detail {
template <typename T>
QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error, bool* done, QEventLoop* loop) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
inline QCoro::Task<void> runToEnd(QCoro::Task<void> task, std::exception_ptr* error, bool* done, QEventLoop* loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
}  // namespace detail

// Awaits a task from plain test code. A failure of the task is thrown here (QCoro::waitFor would hang).
template <typename T>
T await(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr error;
    detail::runToEnd(std::move(task), &result, &error, &done, &loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<void>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    detail::runToEnd(std::move(task), &error, &done, &loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

}  // namespace testsupport
