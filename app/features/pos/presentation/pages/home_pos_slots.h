#pragma once
// The pieces the sales screen's columns share: a slot (a place in a column whose widget is replaced as the
// state changes) and a peso amount as text.

#include <QString>

class QBoxLayout;
class QVBoxLayout;
class QWidget;

namespace homepos {

// A slot at the end of `into`, with the given stretch.
QVBoxLayout* addSlot(QBoxLayout* into, int stretch = 0);
// Replaces the widget shown in a slot. A widget that hid itself (the scanner panel while the scanner is
// switched off) stays hidden, and an empty slot takes no room, not even the column's spacing.
void replaceIn(QVBoxLayout* slot, QWidget*& current, QWidget* next);
QString money(double pesos);

}  // namespace homepos
