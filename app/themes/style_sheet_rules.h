#pragma once
// The pieces of the application's style sheet, one function per screen family, joined by appStyleSheet().
// Rules are written as plain style sheet text with palette colours named `@name` (the constant without its
// k: `@green800` is formpalette::kGreen800); withPalette() puts the colours in.

#include <QString>

class QColor;

namespace stylesheet {

// The rules with every `@name` replaced by that palette colour (#RRGGBB), and `@name/A` by the colour with
// alpha A out of 255 (rgba). An unknown name is left as it stands, which the style sheet's test catches.
QString withPalette(const char* rules);
// The palette colour of that name; an invalid colour for an unknown name.
QColor paletteColour(const QString& name);

QString forms();      // sign-in, sign-up, onboarding
QString shell();      // dashboard, drawer, dialogs and widgets every screen shares
QString sales();      // POS shell, sales screen, options, payment dialogs, menu page
QString orders();     // orders view, cancel dialog, contact pickers, invoice page
QString registers();  // register panel, transfer dialog, cash close
QString settings();   // "Ajustes", printer pages, update dialog

}  // namespace stylesheet
