#pragma once
// The sales screen's right column: the branch's open/close button and, while the branch is open, the
// product area over the action bar; while it is not, the closed panel. The page gives the product area,
// the actions and what follows a new catalogue side; the branch's open and close go back through its hooks.

#include "features/pos/presentation/widgets/action_button.h"

#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

class HomePosRightPanel : public QWidget {
public:
    struct Hooks {
        std::function<QWidget*()> makeProductArea;
        // The action bar's buttons, left to right.
        std::function<std::vector<ActionButtonOptions>()> actions;
        // A catalogue side (product area and action bar) has just been shown.
        std::function<void()> catalogShown;
        // Whether the loaded branch is open, and its open or close (failures reach the caller).
        std::function<bool()> branchIsOpen;
        std::function<QCoro::Task<void>(bool isOpen)> onToggleBranch;
    };

    HomePosRightPanel(Hooks hooks, QWidget* parent);

    void rebuildBranchBar();
    // Shows the catalogue side or the closed panel when the branch's state changed.
    void rebuildBranchArea();

    QWidget* productArea() const { return productArea_; }
    ActionButton* actionButton(const QString& label) const;
    bool hasActions() const { return !actions_.empty(); }

private:
    QWidget* buildActionBar();

    Hooks hooks_;
    QVBoxLayout* branchBarSlot_ = nullptr;
    QWidget* branchBar_ = nullptr;
    QVBoxLayout* branchAreaSlot_ = nullptr;
    QWidget* branchArea_ = nullptr;
    std::optional<bool> branchAreaOpen_;
    QWidget* productArea_ = nullptr;
    std::vector<ActionButton*> actions_;
};
