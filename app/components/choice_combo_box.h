#pragma once
// A drop-down list that changes only by a deliberate choice from its open list.
//
// A plain QComboBox moves to the next entry (and emits `activated`) on a mouse-wheel notch, an arrow key
// or a typed letter over the closed box; on a scrolling page a cashier who scrolls past it would switch a
// branch or a register without meaning to. Here the wheel scrolls the page underneath, and the closed
// box answers only the keys that open its list (Space, F4, Alt+Up/Down); inside the open list every key
// works as usual and Enter chooses.

#include <QComboBox>

namespace components {

class ChoiceComboBox : public QComboBox {
public:
    explicit ChoiceComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace components
