#pragma once
// Post-frame callbacks: work that must run once after the views changed in this turn have been laid out
// and painted (a pop after the home changed, a focus, a first selection, an alert on a new page).
//
//   viewkit::addPostFrameCallback(this, [this] { field_->setFocus(); });
//
// The callback is skipped when `context` is destroyed before it runs.

#include <QObject>

#include <functional>

namespace viewkit {

void addPostFrameCallback(QObject* context, std::function<void()> fn);

}  // namespace viewkit
