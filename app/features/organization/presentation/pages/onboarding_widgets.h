#pragma once
// Pieces of the light onboarding pages.

#include "common/painted_icon.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

namespace onboarding {

// A white page with a faint tint of `tint` at the top.
void styleLightPage(QWidget* page, const QColor& tint);
// A circular badge of `colour` holding a white icon.
QWidget* makeBadge(IconKind icon, const QColor& colour, int size, const QString& objectName);
QLabel* makeText(const QString& text, int pixelSize, bool bold, const QColor& colour, const QString& objectName = {});
// A clickable card: icon, title, text and a forward arrow, in `colour`.
QWidget* makeOptionCard(const QString& objectName, IconKind icon, const QColor& colour, const QString& title,
                        const QString& text, std::function<void()> onTap);
// "¡Bienvenido " + given names + "!" and the like (no names: the two parts meet).
QString greeting(const QString& opening, const std::string& names);

}  // namespace onboarding
