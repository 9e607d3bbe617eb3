#include "themes/app_style_sheet.h"

#include "themes/style_sheet_rules.h"

#include <QStyle>
#include <QWidget>

QString firstViewsStyleSheet() { return stylesheet::forms() + stylesheet::shell(); }

QString appStyleSheet() {
    return stylesheet::forms() + stylesheet::shell() + stylesheet::sales() + stylesheet::orders() +
           stylesheet::registers() + stylesheet::settings();
}

void setLook(QWidget* widget, const char* look) { widget->setProperty("look", QString::fromLatin1(look)); }

void restyle(QWidget* widget) {
    // Also before the widget is first styled: a line edit reads its password character from the style only
    // when its style changes, not when it is first styled.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
