#include "viewkit/frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace viewkit {
namespace {

const QEvent::Type kPostFrameEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostFrameEvent : public QEvent {
public:
    PostFrameEvent(QObject* context, std::function<void()> fn)
        : QEvent(kPostFrameEvent), context_(context), fn_(std::move(fn)) {}
    void run() {
        if (context_ && fn_) fn_();
    }

private:
    QPointer<QObject> context_;
    std::function<void()> fn_;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kPostFrameEvent) {
            static_cast<PostFrameEvent*>(e)->run();
            return true;
        }
        return QObject::event(e);
    }
};

Dispatcher* dispatcher() {
    static QPointer<Dispatcher> d;
    if (!d) d = new Dispatcher;  // lives with the process
    return d;
}

}  // namespace

void addPostFrameCallback(QObject* context, std::function<void()> fn) {
    // Paint requests are posted at low priority; posting at the same priority after them runs the callback
    // once the frame that the current changes asked for has been handled.
    QCoreApplication::postEvent(dispatcher(), new PostFrameEvent(context, std::move(fn)), Qt::LowEventPriority);
}

}  // namespace viewkit
