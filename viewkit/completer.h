#pragma once
// A one-shot result that a coroutine can await: the producer completes it once, the awaiting coroutine
// resumes on the next turn of the event loop (never inside the producer's call stack).
//
//   auto c = std::make_shared<viewkit::Completer<int>>();
//   ... later: c->complete(42);
//   int v = co_await c->future();

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace viewkit {

template <typename T>
class Completer;

template <typename T>
class Future {
public:
    explicit Future(std::shared_ptr<Completer<T>> c) : c_(std::move(c)) {}
    bool await_ready() const noexcept { return c_->value_.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { c_->waiter_ = h; }
    T await_resume() { return std::move(*c_->value_); }

private:
    std::shared_ptr<Completer<T>> c_;
};

template <typename T>
class Completer : public std::enable_shared_from_this<Completer<T>> {
public:
    bool isCompleted() const { return value_.has_value(); }
    // Only the first call counts.
    void complete(T value) {
        if (value_) return;
        value_ = std::move(value);
        if (auto h = std::exchange(waiter_, nullptr)) {
            // Keep the shared state alive until the waiter has read the value.
            auto self = this->shared_from_this();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h, self] { h.resume(); }, Qt::QueuedConnection);
        }
    }
    Future<T> future() { return Future<T>(this->shared_from_this()); }

private:
    friend class Future<T>;
    std::optional<T> value_;
    std::coroutine_handle<> waiter_;
};

}  // namespace viewkit
