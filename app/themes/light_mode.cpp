/*
 * Builds the grey palette and installs it, with the widget style and a style sheet, on the running
 * application. lightMode() fills the theme on its first call and hands out the same object
 * afterwards; applyTheme() sets style, palette and sheet in that order. The application object
 * must exist before applyTheme() is called.
 */
#include "themes/light_mode.h"

#include "themes/app_style_sheet.h"

#include <QApplication>
#include <QStyleFactory>

// The static lives until the program ends, so callers may keep the reference. Its first
// initialisation is thread-safe by the language's rules.
const AppTheme& lightMode() {
    static const AppTheme theme = [] {
        AppTheme t;
        // Fusion ships with Qt on every platform and paints from the palette, whereas native
        // styles may ignore some of its colours.
        t.styleName = QStringLiteral("Fusion");
        QPalette& p = t.palette;
        const QColor window(0xF5, 0xF5, 0xF5), base(0xFF, 0xFF, 0xFF), alternate(0xEE, 0xEE, 0xEE);
        const QColor button(0xE0, 0xE0, 0xE0), text(0x21, 0x21, 0x21), muted(0x75, 0x75, 0x75);
        const QColor primary(0x61, 0x61, 0x61), outline(0xBD, 0xBD, 0xBD);
        // setColor without a group sets the active, inactive and disabled groups together.
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, alternate);
        p.setColor(QPalette::ToolTipBase, base);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, muted);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, button);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::BrightText, Qt::white);
        p.setColor(QPalette::Highlight, primary);
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, primary);
        p.setColor(QPalette::Mid, outline);
        // Must follow the calls without a group, since those write the disabled group too and
        // would put the normal text colour back.
        p.setColor(QPalette::Disabled, QPalette::Text, muted);
        p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
        p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
        return t;
    }();
    return theme;
}

void applyTheme(const AppTheme& theme, const QString& styleSheet) {
    // An unknown style name gives null, and the current style then stays. setStyle takes
    // ownership, so the object is not deleted here.
    if (auto* style = QStyleFactory::create(theme.styleName)) QApplication::setStyle(style);
    QApplication::setPalette(theme.palette);
    // Replaces the previous sheet entirely, so a later call must pass the full set of rules and
    // not just additions.
    qApp->setStyleSheet(styleSheet);
}
