#pragma once
// A state holder: owns one immutable state value (usually a std::variant of small structs) and publishes
// every new one to its listeners, also a state equal to the last. Nothing is published after close().
//
//   class OrderCubit : public viewkit::Cubit<OrderState> { ... publish(OrdersLoading{}); ... };
//   auto sub = cubit.listen([](const OrderState& s) { ... });   // ends when `sub` is destroyed
//
// Listeners run synchronously on the publishing thread (the event loop), in the order they subscribed.

#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace viewkit {

// Non-template base so that views can connect to a state holder without knowing its state type.
class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isClosed() const { return closed_; }
    // Stops publishing; later publish() calls are ignored. Subclasses that own live subscriptions
    // override it, cancel them and call the base.
    virtual void close() { markClosed(); }

signals:
    void stateChanged();  // after every publish
    void closed();

protected:
    void markClosed() {
        if (closed_) return;
        closed_ = true;
        emit closed();
    }

private:
    bool closed_ = false;
};

// Ends a listener's subscription when destroyed (or on reset()).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

template <typename State>
class Cubit : public CubitBase {
public:
    using StateType = State;
    using Listener = std::function<void(const State&)>;

    explicit Cubit(State initial, QObject* parent = nullptr) : CubitBase(parent), state_(std::move(initial)) {}
    ~Cubit() override {
        for (auto& l : *listeners_) l->alive = false;
    }

    const State& state() const { return state_; }

    template <typename S>
    bool is() const {
        return std::holds_alternative<S>(state_);
    }
    template <typename S>
    const S* as() const {
        return std::get_if<S>(&state_);
    }

    Subscription listen(Listener fn) {
        auto entry = std::make_shared<Entry>(Entry{std::move(fn), true});
        listeners_->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> weak = listeners_;
        return Subscription([weak, entry] {
            entry->alive = false;
            if (auto list = weak.lock()) std::erase(*list, entry);
        });
    }

protected:
    void publish(State next) {
        if (isClosed()) return;
        state_ = std::move(next);
        const auto snapshot = *listeners_;  // listeners may subscribe or unsubscribe while we deliver
        for (const auto& l : snapshot)
            if (l->alive && !isClosed()) l->fn(state_);
        if (!isClosed()) emit stateChanged();
    }

private:
    struct Entry {
        Listener fn;
        bool alive;
    };
    State state_;
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> listeners_ =
        std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};

}  // namespace viewkit
