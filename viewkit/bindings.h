#pragma once
// Bindings of views to state holders: the counterparts of a builder and a listener.
//
//   // listener: runs on every new state while `this` lives
//   viewkit::listen(this, authCubit, [this](const AuthState& s) { if (auto e = std::get_if<AuthError>(&s)) ... });
//
//   // builder: a widget whose one child is (re)built from each state; return `current` to keep it
//   auto* home = new viewkit::BlocBuilder<AuthState>(authCubit, [](const AuthState& s, QWidget* current) -> QWidget* {
//       if (std::holds_alternative<AuthLoading>(s)) return new LoadingView;
//       ...
//   });
//
// A replaced child leaves the tree at once and is deleted later, so a click handler inside it that caused
// the new state may safely finish.

#include "viewkit/cubit.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace viewkit {

namespace detail {
// Keeps a subscription alive exactly as long as its owner QObject.
class SubscriptionHolder : public QObject {
public:
    SubscriptionHolder(QObject* owner, Subscription sub) : QObject(owner), sub_(std::move(sub)) {}

private:
    Subscription sub_;
};
}  // namespace detail

// Calls fn(state) on every state published after this call, until `owner` is destroyed.
template <typename State, typename Fn>
void listen(QObject* owner, Cubit<State>& cubit, Fn fn) {
    new detail::SubscriptionHolder(owner, cubit.listen(std::move(fn)));
}

// Removes a child from the widget tree now and deletes it once control is back in the event loop.
inline void discardWidget(QWidget* w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

template <typename State>
class BlocBuilder : public QWidget {
public:
    // Returns the child for a state: `current` to keep the shown child (it may update it), or a new widget.
    using Build = std::function<QWidget*(const State& state, QWidget* current)>;
    // Whether a new state should reach Build at all (previous, next); all do by default.
    using BuildWhen = std::function<bool(const State& previous, const State& next)>;

    BlocBuilder(Cubit<State>& cubit, Build build, QWidget* parent = nullptr, BuildWhen buildWhen = nullptr)
        : QWidget(parent), build_(std::move(build)), buildWhen_(std::move(buildWhen)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        previous_ = cubit.state();
        rebuild(cubit.state());
        sub_ = cubit.listen([this](const State& s) {
            const bool go = !buildWhen_ || buildWhen_(*previous_, s);
            previous_ = s;
            if (go) rebuild(s);
        });
    }

    QWidget* child() const { return child_; }

private:
    void rebuild(const State& s) {
        QWidget* next = build_(s, child_);
        if (next == child_) return;
        if (child_) discardWidget(child_);
        child_ = next;
        if (child_) {
            layout()->addWidget(child_);
            child_->show();
        }
    }

    Build build_;
    BuildWhen buildWhen_;
    std::optional<State> previous_;
    QPointer<QWidget> child_;
    Subscription sub_;
};

}  // namespace viewkit
