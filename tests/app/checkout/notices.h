/*
 * Listens to the window's snack bar host and stores each notice as one string, its labels joined
 * by spaces, for waitFor() to poll.
 */
#pragma once
// Records every notice shown in a window, in order, and lets each go at once so the next one shows.

#include "support/event_loop.h"
#include "viewkit/snack_bar.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

struct Notices {
    QStringList texts;
    QMetaObject::Connection connection;
    explicit Notices(QWidget* window) {
        QPointer<viewkit::SnackBarHost> host = viewkit::SnackBarHost::of(window);
        connection = QObject::connect(host, &viewkit::SnackBarHost::shown, host, [this, host](QFrame* bar) {
            QStringList parts;
            for (auto* l : bar->findChildren<QLabel*>()) parts << l->text();
            texts << parts.join(" ");
            // Hiding waits for the next turn of the loop, after the shown signal has been handled.
            QTimer::singleShot(0, host, [host] {
                if (host) host->hideCurrent();
            });
        });
    }
    // The handler writes to this object, and the host may outlive it.
    ~Notices() { QObject::disconnect(connection); }
    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;
    bool waitFor(const QString& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        // Matches a whole notice, not a part of one.
        return testsupport::spinUntil([&] { return texts.contains(text); }, timeout);
    }
};
