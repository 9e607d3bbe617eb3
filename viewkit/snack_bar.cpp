/*
 * Shows queued notices one at a time along the bottom edge of a window. show() queues a notice and
 * starts it only when none is visible; hideCurrent(), reached by timer, action button or caller,
 * removes the frame and calls showNext(), which keeps the queue moving. An event filter keeps the
 * frame in place when the window is resized or shown.
 */
#include "viewkit/snack_bar.h"

#include "viewkit/bindings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace viewkit {

QColor noticeColour(Notice kind) {
    switch (kind) {
        case Notice::Info: return kBlue;
        case Notice::Pending: return kBlueGrey;
        case Notice::Success: return kGreen;
        case Notice::Warning: return kOrange;
        case Notice::Error: return kRed;
        case Notice::Plain: break;
    }
    return kSnackDefault;
}

SnackBarHost::SnackBarHost(QWidget* window) : QObject(window), window_(window) {
    setObjectName("SnackBarHost");
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
    window_->installEventFilter(this);
}

SnackBarHost* SnackBarHost::of(QWidget* context) {
    if (!context) return nullptr;
    QWidget* w = context->window();
    // Direct children only: a dialog parented to this window is a window of its own, and its host
    // must not be picked up here.
    if (auto* host = w->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new SnackBarHost(w);
}

void SnackBarHost::show(SnackBar bar) {
    queue_.push_back(std::move(bar));
    if (!current_) showNext();
}

void SnackBarHost::showNext() {
    if (queue_.empty()) return;
    SnackBar bar = std::move(queue_.front());
    queue_.pop_front();

    auto* frame = new QFrame(window_);
    frame->setObjectName(bar.objectName);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, noticeColour(bar.kind));
    pal.setColor(QPalette::WindowText, Qt::white);
    frame->setPalette(pal);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(16, 12, 8, 12);
    if (bar.content) {
        // The layout reparents the content to the frame, so it is destroyed with the notice.
        layout->addWidget(bar.content, 1);
    } else {
        auto* label = new QLabel(bar.message, frame);
        label->setObjectName("SnackBarMessage");
        label->setWordWrap(true);
        label->setPalette(pal);
        layout->addWidget(label, 1);
    }
    const bool hasAction = !bar.actionLabel.isEmpty();
    if (hasAction) {
        auto* button = new QPushButton(bar.actionLabel, frame);
        button->setObjectName("SnackBarAction");
        button->setFlat(true);
        auto onAction = bar.onAction;
        connect(button, &QPushButton::clicked, this, [this, onAction] {
            // Hiding comes first, so the next waiting notice is already up when onAction runs, and
            // one that onAction asks for comes after those waiting.
            hideCurrent();
            if (onAction) onAction();
        });
        layout->addWidget(button);
    }
    current_ = frame;
    // place() works on current_, so the frame must be stored before this call.
    place();
    frame->show();
    frame->raise();
    if (!hasAction) timer_.start(bar.duration);
    emit shown(frame);
}

void SnackBarHost::hideCurrent() {
    // Stopped so that the countdown of a notice hidden early can't cut the next one short.
    timer_.stop();
    if (!current_) return;
    discardWidget(current_);
    current_ = nullptr;
    emit hidden();
    showNext();
}

void SnackBarHost::clear() {
    // Emptied before hiding, as hideCurrent() would otherwise bring up the next notice.
    queue_.clear();
    hideCurrent();
}

void SnackBarHost::place() {
    if (!current_) return;
    const int margin = 0;
    const int width = window_->width() - 2 * margin;
    // A wrapping label makes the height depend on the width; a layout without that gives -1, and
    // the size hint is used. In a window 600 px high, a 48 px frame starts at y = 552.
    const int height =
        current_->heightForWidth(width) > 0 ? current_->heightForWidth(width) : current_->sizeHint().height();
    current_->setGeometry(margin, window_->height() - height - margin, width, height);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* e) {
    if (watched == window_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
        place();
        if (current_) current_->raise();
    }
    return QObject::eventFilter(watched, e);
}

void showSnackBar(QWidget* context, SnackBar bar) {
    if (auto* host = SnackBarHost::of(context)) host->show(std::move(bar));
}

}  // namespace viewkit
