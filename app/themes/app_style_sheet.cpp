#include "themes/app_style_sheet.h"

#include "themes/style_sheet_rules.h"

#include <QStyle>
#include <QWidget>

QString appStyleSheet() {
    return stylesheet::forms() + stylesheet::shell() + stylesheet::sales() + stylesheet::orders() +
           stylesheet::registers() + stylesheet::settings();
}

void setLook(QWidget* widget, const char* look) { widget->setProperty("look", QString::fromLatin1(look)); }

void restyle(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
