#pragma once
// Shared pieces of the dark sign-in and sign-up pages.

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace authform {

// Paints the page in the dark blue-grey ground.
void styleDarkPage(QWidget* page);
// A card in the slightly lighter dark tone, rounded.
QWidget* makeCard(const QString& objectName);
// A gold text link; it takes no keyboard focus.
QPushButton* makeLink(const QString& text, const QString& objectName, std::function<void()> onTap);

}  // namespace authform
