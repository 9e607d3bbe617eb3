#pragma once
// Waiting for a dialog a widget test's action opens (viewkit::showDialog keeps the open ones).
//
//   auto* modal = testsupport::waitForDialog<LightPaymentModal>();   // nullptr when none opened in time

#include "support/event_loop.h"
#include "viewkit/dialog.h"

#include <QDialog>

#include <chrono>

namespace testsupport {

// The most recently opened dialog of type D, once there is one.
template <typename D>
D* waitForDialog(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    D* found = nullptr;
    spinUntil(
        [&] {
            for (QDialog* d : viewkit::openDialogs())
                if (auto* x = dynamic_cast<D*>(d)) found = x;
            return found != nullptr;
        },
        timeout);
    return found;
}

}  // namespace testsupport
