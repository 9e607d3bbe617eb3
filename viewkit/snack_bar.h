#pragma once
// Notices at the bottom of the window ("snack bars"). One shows at a time, the others wait their turn in
// order. A notice lasts its duration (4 s by default); one with an action stays until the action is used
// (or it is hidden). A notice asked for without a live view is skipped.
//
//   viewkit::showSnackBar(this, {.message = "Sucursal cerrada", .kind = viewkit::Notice::Warning});
//   viewkit::showSnackBar(this, {.message = "Hecho", .duration = std::chrono::seconds(2)});

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

class QLabel;
class QPushButton;

namespace viewkit {

inline const QColor kRed{0xD3, 0x2F, 0x2F};
inline const QColor kOrange{0xF5, 0x7C, 0x00};
inline const QColor kGreen{0x38, 0x8E, 0x3C};
inline const QColor kBlue{0x19, 0x76, 0xD2};
inline const QColor kSnackDefault{0x32, 0x32, 0x32};
inline const QColor kBlueGrey{0x60, 0x7D, 0x8B};

// What a notice tells; its colour follows from it (noticeColour), the same in every screen.
enum class Notice {
    Plain,    // dark grey: a plain report
    Info,     // blue: something is under way
    Pending,  // blue-grey: asked for, the answer comes later
    Success,  // green: done
    Warning,  // orange: not done, nothing lost (a rule, a missing choice)
    Error,    // red: failed
};
QColor noticeColour(Notice kind);

struct SnackBar {
    QString message;
    Notice kind = Notice::Plain;
    std::chrono::milliseconds duration{4000};
    QString actionLabel;             // empty: no action
    std::function<void()> onAction;  // run when the action is used
    QString objectName = QStringLiteral("SnackBar");
    QWidget* content = nullptr;  // optional custom content in place of the message label (owned)
};

// The notices of one window. Made on first use for a top-level window, as a child of it.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    static SnackBarHost* of(QWidget* context);  // the host of context's window; nullptr without context

    void show(SnackBar bar);
    // Hides the notice shown now (the next one, if any, follows).
    void hideCurrent();
    // Hides the current notice and drops the waiting ones.
    void clear();

    QFrame* current() const { return current_; }  // the visible notice, or nullptr
    int waiting() const { return static_cast<int>(queue_.size()); }

signals:
    void shown(QFrame* bar);
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    explicit SnackBarHost(QWidget* window);
    void showNext();
    void place();

    QWidget* window_;
    std::deque<SnackBar> queue_;
    QPointer<QFrame> current_;
    QTimer timer_;
};

// Shows (or queues) a notice in context's window. Skipped when context is null.
void showSnackBar(QWidget* context, SnackBar bar);

}  // namespace viewkit
