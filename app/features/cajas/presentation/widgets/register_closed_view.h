#pragma once
// The register panel's view without an open session (it scrolls as a whole): the opening area, with the
// capture panel (the opening cash on the numeric pad) and the summary panel ("Abrir Caja", "Regresar"),
// side by side from 760 px of width, one above the other below. The panel places its banner and header
// at the top of the column.

#include <QScrollArea>

#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
namespace components {
class BusyButton;
}

class RegisterClosedView : public QScrollArea {
public:
    static constexpr int kWideBreakpoint = 760;

    // `onOpen`: "Abrir Caja" and the pad's "Aceptar"; `onBack`: "Regresar".
    RegisterClosedView(std::function<void()> onOpen, std::function<void()> onBack, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    // The opening entry the pad edits (hidden; the amount display shows it).
    QLineEdit* entry() const { return entry_; }
    // While the opening is under way: the button turns and the pad takes no input.
    void setOpening(bool opening);

private:
    void refreshDisplay();

    QVBoxLayout* column_;
    QBoxLayout* openingLayout_;
    QLineEdit* entry_;
    QLabel* display_;
    QWidget* pad_;
    components::BusyButton* openButton_;
};
