#pragma once
// Opens or closes the branch. Open: "Cerrar Sucursal" (lock, grey), asks for confirmation first; closed:
// "Abrir Sucursal" (shop front, green), acts at once. While the change is being written the button shows a
// turning indicator and takes no press; the branch shows its new state only once written. A failure shows
// a red notice. The screen updates the button in place (setOpen) as the branch state changes, so the press
// that is being written keeps its button and can tell its failure.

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
    void setWorking(bool working);
    bool open_ = false;
    Toggle toggle_;
    bool pending_ = false;
    bool working_ = false;
    QIcon icon_;
};

// The panel shown instead of the catalogue while the branch is not open. Its button shows a turning
// indicator while the opening is being written; the written opening takes the panel away, a failed one
// keeps it and is told.
class BranchClosedState : public QWidget {
public:
    using OpenAction = std::function<QCoro::Task<void>()>;
    explicit BranchClosedState(OpenAction open, QWidget* parent = nullptr);

private:
    QCoro::Task<void> openBranch();
    OpenAction open_;
    QPushButton* button_ = nullptr;
    bool pending_ = false;
};
