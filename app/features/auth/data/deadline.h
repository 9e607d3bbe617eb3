#pragma once
// Waiting for a task with a time limit. The task keeps running after the limit has passed (an awaited
// call cannot be withdrawn); a late result is handed to `onLate`, so that, for example, a sign-in that
// completes after its time-out can be undone.
//
//   std::optional<cloud::User> u = co_await awaitWithin(auth.signIn(...), 15s, [](const cloud::User&) { ... });
//   if (!u) ... // the limit passed first

#include <QObject>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#endif

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SettleNotifier : public QObject {
    Q_OBJECT
signals:
    void settled();
};

namespace deadline_detail {
template <typename T>
struct RaceState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    bool abandoned = false;
    std::function<void(const T&)> onLate;
    std::unique_ptr<SettleNotifier> notifier = std::make_unique<SettleNotifier>();
};

template <typename T>
QCoro::Task<void> runRace(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state) {
    try {
        state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->abandoned) {
        if (state->value && state->onLate) state->onLate(*state->value);
        co_return;
    }
    emit state->notifier->settled();
}
}  // namespace deadline_detail

// The task's result, or none when `limit` passed first. The task's failure is rethrown.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit,
                                          std::function<void(const T&)> onLate = {}) {
    auto state = std::make_shared<deadline_detail::RaceState<T>>();
    state->onLate = std::move(onLate);
    deadline_detail::runRace<T>(std::move(task), state);  // runs on; finishes on its own
    if (!state->done) {
        auto fired = co_await qCoro(state->notifier.get(), &SettleNotifier::settled, limit);
        if (!fired && !state->done) {
            state->abandoned = true;
            co_return std::nullopt;
        }
    }
    if (state->error) std::rethrow_exception(state->error);
    co_return std::move(state->value);
}
