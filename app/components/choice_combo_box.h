#pragma once
// A drop-down list that changes only by a deliberate choice from its open list.
//
// A plain QComboBox moves to the next entry (and emits `activated`) on a mouse-wheel notch, an arrow key
// or a typed letter over the closed box; on a scrolling page a cashier who scrolls past it would switch a
// branch or a register without meaning to. Here the wheel scrolls the page underneath, and the closed
// box answers only the keys that open its list (Space, F4, Alt+Up/Down); inside the open list every key
// works as usual and Enter chooses.
//
// Pages rebuild their drop-downs after a choice. Hiding a focused widget hands the focus to the next one,
// and a scroll area then scrolls to show that one: the page would jump under the pointer. A hidden
// drop-down gives its focus up instead.

#include <QComboBox>

namespace components {

class ChoiceComboBox : public QComboBox {
public:
    explicit ChoiceComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
};

}  // namespace components
