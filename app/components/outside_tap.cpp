#include "components/outside_tap.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>

namespace {

class OutsideTapFilter : public QObject {
public:
    explicit OutsideTapFilter(QDialog* dialog) : QObject(dialog), dialog_(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress || !dialog_->isVisible()) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow()) return false;  // one look per press: at the window that received it
        const QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        // A press on another window (the page behind the dialog) that lands outside the dialog's frame.
        if (w != dialog_ && !dialog_->isAncestorOf(w) && !dialog_->frameGeometry().contains(global) &&
            QApplication::activeModalWidget() == dialog_) {
            dialog_->reject();
            return true;
        }
        return false;
    }

private:
    QDialog* dialog_;
};

}  // namespace

void dismissOnOutsideTap(QDialog* dialog) { new OutsideTapFilter(dialog); }
