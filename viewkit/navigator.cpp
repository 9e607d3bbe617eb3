/*
 * Keeps a stack of pages over a fixed first-route widget and ties each pushed page to a completer
 * that gives the pusher its result. A page leaves through removeTop, behind pop and popUntilFirst,
 * or through its own destruction; either way its entry is dropped, the new top is shown and the
 * completer is completed. A process-wide list of live navigators backs the lookup from objects
 * with no navigator above them.
 */
#include "viewkit/navigator.h"

#include "viewkit/bindings.h"

#include <QVBoxLayout>

#include <algorithm>

namespace viewkit {
namespace {
std::vector<QPointer<Navigator>>& allNavigators() {
    static std::vector<QPointer<Navigator>> list;
    return list;
}
}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName("RootNavigator");
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    firstRoute_ = new QWidget(this);
    firstRoute_->setObjectName("NavigatorFirstRoute");
    auto* l = new QVBoxLayout(firstRoute_);
    l->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(firstRoute_);
    allNavigators().push_back(this);
}

Navigator::~Navigator() {
    auto& all = allNavigators();
    std::erase_if(all, [this](const QPointer<Navigator>& n) { return n.isNull() || n == this; });
    for (auto& r : pages_) {
        if (r.page) disconnect(r.page, nullptr, this, nullptr);  // the pages go with the QWidget base, later
        if (r.completer) r.completer->complete(std::any());
    }
}

void Navigator::setHome(QWidget* home) {
    // Without this check, setting the same home again would discard the widget about to be shown.
    if (home == home_) return;
    if (home_) discardWidget(home_);
    home_ = home;
    if (home) {
        firstRoute_->layout()->addWidget(home);
        home->show();
    }
}

QWidget* Navigator::home() const { return home_; }

void Navigator::push(QWidget* page) { (void)pushWithCompleter(page); }

Future<std::any> Navigator::pushWithCompleter(QWidget* page) {
    auto completer = std::make_shared<Completer<std::any>>();
    pages_.push_back(Route{page, completer});
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    // A page deleted by its owner behaves as popped.
    connect(page, &QObject::destroyed, this, [this, completer] {
        // The page's QPointer is already null when destroyed fires, so the route is found by its
        // completer.
        auto it = std::find_if(pages_.begin(), pages_.end(), [&](const Route& r) { return r.completer == completer; });
        if (it == pages_.end()) return;
        pages_.erase(it);
        completer->complete(std::any());
        stack_->setCurrentWidget(top());
        emit routesChanged();
    });
    emit routesChanged();
    return completer->future();
}

QWidget* Navigator::top() const {
    // Skips routes whose page is already gone; firstRoute_ is the floor, so there is always a
    // widget to show.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it)
        if (it->page) return it->page;
    return firstRoute_;
}

void Navigator::removeTop(std::any result) {
    // The route leaves pages_ first, so that top() below yields the page underneath. Callers check
    // that pages_ is not empty, as back() requires.
    Route r = std::move(pages_.back());
    pages_.pop_back();
    if (r.page) {
        disconnect(r.page, &QObject::destroyed, this, nullptr);
        stack_->removeWidget(r.page);
        discardWidget(r.page);
    }
    stack_->setCurrentWidget(top());
    // Completed last, so code resumed by the result finds the page gone and the new top showing.
    r.completer->complete(std::move(result));
}

bool Navigator::pop(std::any result) {
    if (pages_.empty()) return false;
    removeTop(std::move(result));
    emit routesChanged();
    return true;
}

void Navigator::popUntilFirst() {
    if (pages_.empty()) return;
    while (!pages_.empty()) removeTop(std::any());
    // One signal for the whole unwinding, however many pages went.
    emit routesChanged();
}

Navigator* Navigator::of(const QObject* w) {
    for (const QObject* o = w; o; o = o->parent())
        if (auto* n = qobject_cast<const Navigator*>(o)) return const_cast<Navigator*>(n);
    auto& all = allNavigators();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it) return *it;
    return nullptr;
}

}  // namespace viewkit
