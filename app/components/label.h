#pragma once
// The one way a page makes a text label: its look comes from the style sheet (`look`, see setLook), its
// objectName lets tests and rules find it.
//
//   row->addWidget(components::label("Total", "cartTotal", this, "CartTotalLabel"));
//   col->addWidget(components::wrappedLabel(help, "help"));

#include <QString>

class QLabel;
class QWidget;

namespace components {

// A label with the look `look` (none: its rules go by its name) and the objectName `name` (none when empty).
QLabel* label(const QString& text, const char* look = nullptr, QWidget* parent = nullptr, const QString& name = {});
// The same label, breaking its text over lines where it is too wide.
QLabel* wrappedLabel(const QString& text, const char* look = nullptr, QWidget* parent = nullptr,
                     const QString& name = {});

}  // namespace components
