/*
 * Builds one parentless label, styled through its own font and palette; the layout or widget it is
 * added to takes ownership.
 */
#include "components/form_text.h"

#include <QLabel>

namespace components {

QLabel* makeText(const QString& text, int pixelSize, bool bold, const QColor& colour, const QString& objectName) {
    auto* label = new QLabel(text);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Font and palette are copied, changed and set back, so properties not touched here keep the
    // label's values.
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace components
