#pragma once
// Opens or closes the branch. Open: "Cerrar Sucursal" (lock, grey), asks for confirmation first; closed:
// "Abrir Sucursal" (shop front, green), acts at once. A failure shows a red notice. A second press while a
// change is being written does nothing. The screen updates the button in place (setOpen) as the branch
// state changes, so the press that is being written keeps its button and can tell its failure.

#include <QPushButton>

#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class BranchStatusButton : public QPushButton {
public:
    using Toggle = std::function<QCoro::Task<void>(bool currentlyOpen)>;
    BranchStatusButton(std::optional<bool> isOpen, Toggle toggle, QWidget* parent = nullptr);

    bool pending() const { return pending_; }
    void setOpen(std::optional<bool> isOpen);

private:
    QCoro::Task<void> handleBranchStatusAction();
    bool open_;
    Toggle toggle_;
    bool pending_ = false;
};

// The panel shown instead of the catalogue while the branch is not open. Opening shows the open branch at
// once, which takes the panel away; a failed opening is told by the slot the panel stood in.
class BranchClosedState : public QWidget {
public:
    using OpenAction = std::function<QCoro::Task<void>()>;
    explicit BranchClosedState(OpenAction open, QWidget* parent = nullptr);

private:
    QCoro::Task<void> openBranch();
    OpenAction open_;
    bool pending_ = false;
};
