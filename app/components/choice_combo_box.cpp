#include "components/choice_combo_box.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QWheelEvent>

namespace components {

ChoiceComboBox::ChoiceComboBox(QWidget* parent) : QComboBox(parent) {}

void ChoiceComboBox::wheelEvent(QWheelEvent* e) {
    // Left to the page underneath, which scrolls.
    e->ignore();
}

void ChoiceComboBox::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    const bool opens = e->key() == Qt::Key_Space || e->key() == Qt::Key_F4 ||
                       (alt && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up));
    if (opens) {
        showPopup();
        e->accept();
        return;
    }
    // Arrows, Page Up/Down, Home/End and typed letters would change the entry without the list open:
    // left to the page (Enter and Escape reach the dialog or page as usual).
    e->ignore();
}

void ChoiceComboBox::hideEvent(QHideEvent* e) {
    // Also when a box around it is hidden: its children hear of it before the focus would move on.
    if (hasFocus()) clearFocus();
    QComboBox::hideEvent(e);
}

}  // namespace components
