#include "viewkit/dialog_barrier.h"

#include "viewkit/dialog.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWindow>

#include <optional>

namespace viewkit::dialogbarrier {
namespace {

bool isPress(QEvent::Type t) { return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick; }

// What a barrier keeps from the screen below, besides presses.
bool isKeptBack(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: return true;
        default: return false;
    }
}

// The widget an event goes to: the widget itself, or the top-level widget of the window it goes to.
QWidget* widgetOf(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o)) return w;
    if (auto* win = qobject_cast<QWindow*>(o))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == win) return top;
    return nullptr;
}

// Whether `w` is the dialog or lies inside it, also in a window of its own (a drop-down's list).
bool within(const QWidget* w, const QDialog* d) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == d) return true;
    return false;
}

// The dialog on top when it stands behind a barrier of its own.
QDialog* barrierDialog() {
    const QList<QDialog*> open = openDialogs();
    return !open.isEmpty() && isDismissible(open.back()) ? open.back() : nullptr;
}

class Barrier : public QObject {
public:
    void closing(QDialog* dialog) {
        // Closed by a tap: the release that went into it is the one being handled now.
        if (!releasedIn_ || releasedIn_ != dialog) return;
        uncovered_ = dialog->frameGeometry();
        closedBy_ = dialog;
        closedAt_ = releasedAt_;
        guarding_ = true;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (!isPress(type) && !isKeptBack(type)) return false;
        if (type == QEvent::MouseButtonRelease) {
            if (swallowing_) {  // the release of a press that was not delivered
                swallowing_ = false;
                return true;
            }
            noteRelease(o, static_cast<QMouseEvent*>(e));
        }
        if (isPress(type) && secondTapOfDoubleTap(o, static_cast<QMouseEvent*>(e))) {
            swallowing_ = true;
            return true;
        }
        QDialog* top = barrierDialog();
        if (!top) return false;
        QWidget* w = widgetOf(o);
        if (!w || within(w, top)) return false;
        // A tap outside the dialog closes it and goes no further (a finger's touch as a mouse's press).
        std::optional<QPoint> tap;
        if (isPress(type)) tap = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        if (type == QEvent::TouchBegin && !static_cast<QTouchEvent*>(e)->points().isEmpty())
            tap = static_cast<QTouchEvent*>(e)->points().front().globalPosition().toPoint();
        if (tap) {
            if (!top->frameGeometry().contains(*tap)) top->reject();
            swallowing_ = isPress(type);
        }
        return true;
    }

private:
    void noteRelease(QObject* o, const QMouseEvent* mouse) {
        QWidget* w = widgetOf(o);
        releasedIn_ = nullptr;
        if (!w) return;
        for (QDialog* d : openDialogs())
            if (within(w, d)) releasedIn_ = d;
        releasedAt_ = mouse->timestamp();
    }

    bool secondTapOfDoubleTap(QObject* o, const QMouseEvent* mouse) {
        if (!guarding_) return false;
        const qint64 since = qint64(mouse->timestamp()) - qint64(closedAt_);
        if (since < 0 || since > QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
            guarding_ = false;  // a tap of its own, not the second half of the one that closed the dialog
            return false;
        }
        QWidget* w = widgetOf(o);
        if (w && closedBy_ && within(w, closedBy_)) return false;  // a kept dialog shown again
        return uncovered_.contains(mouse->globalPosition().toPoint());
    }

    QPointer<QDialog> releasedIn_;
    ulong releasedAt_ = 0;
    bool guarding_ = false;
    QPointer<QDialog> closedBy_;
    QRect uncovered_;
    ulong closedAt_ = 0;
    bool swallowing_ = false;
};

Barrier* barrier() {
    static QPointer<Barrier> filter;  // lives as long as the application it filters
    if (!filter && qApp) {
        filter = new Barrier;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
    return filter;
}

}  // namespace

void show(QDialog* dialog) {
    barrier();
    if (isDismissible(dialog)) {
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->open();
    }
}

void closing(QDialog* dialog) {
    if (Barrier* b = barrier()) b->closing(dialog);
    // The keyboard goes back to the window the dialog was opened over, as a window manager would hand it back
    // (without one, nothing would be active and the next tap would first have to activate that window).
    QWidget* below = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QWidget* active = QApplication::activeWindow();
    if (below && below->isVisible() && (!active || active == dialog)) below->activateWindow();
}

}  // namespace viewkit::dialogbarrier
