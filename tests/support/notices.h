#pragma once
// The notice (snack bar) a widget test's action shows over a page.
//
//   EXPECT_EQ(testsupport::waitForNotice(page), "Impresora guardada");   // empty when none showed in time
//   EXPECT_EQ(testsupport::currentNotice(page), "");                      // none shows now

#include "support/event_loop.h"
#include "viewkit/snack_bar.h"

#include <QLabel>
#include <QString>

#include <chrono>

namespace testsupport {

// The message of the notice shown over `w`'s window at this moment; empty when none shows.
inline QString currentNotice(QWidget* w) {
    auto* host = viewkit::SnackBarHost::of(w);
    auto* label = host && host->current() ? host->current()->findChild<QLabel*>("SnackBarMessage") : nullptr;
    return label ? label->text() : QString();
}

// The text of the notice shown over `page`, once one shows (its last label: the message, after any icon).
inline QString waitForNotice(QWidget* page, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    QString text;
    spinUntil(
        [&] {
            auto* host = viewkit::SnackBarHost::of(page);
            if (!host || !host->current()) return false;
            for (auto* l : host->current()->findChildren<QLabel*>()) text = l->text();
            return !text.isEmpty();
        },
        timeout);
    return text;
}

}  // namespace testsupport
