/*
 * Makes text labels, with wrappedLabel building on label so that names and looks are handled once.
 * Without a parent, the caller or its layout must take ownership.
 */
#include "components/label.h"

#include "themes/app_style_sheet.h"

#include <QLabel>

namespace components {

QLabel* label(const QString& text, const char* look, QWidget* parent, const QString& name) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    if (look) setLook(l, look);
    return l;
}

QLabel* wrappedLabel(const QString& text, const char* look, QWidget* parent, const QString& name) {
    QLabel* l = label(text, look, parent, name);
    l->setWordWrap(true);
    return l;
}

}  // namespace components
