#pragma once
// The text of the forms (sign-in, sign-up, onboarding): a centred, word-wrapped label in one size, weight
// and colour of the form palette.

#include <QColor>
#include <QString>

class QLabel;

namespace components {

QLabel* makeText(const QString& text, int pixelSize, bool bold, const QColor& colour, const QString& objectName = {});

}  // namespace components
