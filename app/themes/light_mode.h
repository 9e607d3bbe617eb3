#pragma once
// The application's one theme: a light colour scheme in greys. Built once on first use.

#include <QPalette>
#include <QString>

struct AppTheme {
    QPalette palette;
    QString styleName;  // the widget style the palette is made for
};

const AppTheme& lightMode();

// Applies the theme to the whole application (every window, dialogs included), with `styleSheet`.
void applyTheme(const AppTheme& theme, const QString& styleSheet);
