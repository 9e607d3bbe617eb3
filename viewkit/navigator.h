#pragma once
// The root stack of pages. The first route holds the home (which may change in place, e.g. a BlocBuilder);
// pages pushed above it cover it until they are popped. Only the top page is visible.
//
//   viewkit::Navigator::of(this)->push(new TerminalPage);
//   auto picked = co_await viewkit::Navigator::of(this)->pushForResult<Contact>(new ContactPickerPage);
//   viewkit::Navigator::of(this)->pop(std::any(contact));   // from inside the picker
//
// Pages are owned by the navigator; a popped page leaves the tree at once and is deleted later.

#include "viewkit/completer.h"

#include <QPointer>
#include <QStackedLayout>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

namespace viewkit {

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The first route's widget. Replacing it keeps the pages above.
    void setHome(QWidget* home);
    QWidget* home() const;
    // The parent to make a home with: a home made inside it is not moved by setHome (a finished tree that
    // changes parent has the style sheet resolved again for every widget in it).
    QWidget* homeParent() const { return firstRoute_; }

    void push(QWidget* page);
    // Pushes `page` and resumes when it is popped: with the value given to pop() when it holds a T, else
    // nullopt (also when the page is removed by popUntilFirst or destroyed).
    template <typename T>
    QCoro::Task<std::optional<T>> pushForResult(QWidget* page) {
        auto future = pushWithCompleter(page);
        std::any v = co_await future;
        if (auto* t = std::any_cast<T>(&v)) co_return *t;
        co_return std::nullopt;
    }

    // True when a page lies above the first route.
    bool canPop() const { return !pages_.empty(); }
    // Removes the top page (never the first route); false when there was none.
    bool pop(std::any result = {});
    // Removes every pushed page: back to the first route.
    void popUntilFirst();

    int depth() const { return 1 + static_cast<int>(pages_.size()); }  // routes, the first one included
    QWidget* top() const;

    // The nearest navigator above `w` (w itself included); else the last navigator created that still lives.
    static Navigator* of(const QObject* w);

signals:
    void routesChanged();

private:
    struct Route {
        QPointer<QWidget> page;
        std::shared_ptr<Completer<std::any>> completer;
    };
    Future<std::any> pushWithCompleter(QWidget* page);
    void removeTop(std::any result);

    QStackedLayout* stack_;
    QWidget* firstRoute_;
    QPointer<QWidget> home_;
    std::vector<Route> pages_;
};

}  // namespace viewkit
