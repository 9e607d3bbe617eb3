/*
 * Builds the right column as two slots, a status bar on top and a stretching area below, and swaps
 * the widget in them as the branch's state changes. The bar takes that state from BranchCubit
 * while the area asks the branchIsOpen hook, so rebuilding one does not update the other. Nothing
 * here listens for changes: the owner has to call both rebuild methods.
 */
#include "features/pos/presentation/pages/home_pos_right_panel.h"

#include "common/app_scope.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/pos/presentation/pages/home_pos_slots.h"
#include "features/pos/presentation/widgets/branch_status_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using homepos::replaceIn;

HomePosRightPanel::HomePosRightPanel(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
    setObjectName("HomePosRightColumn");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* bar = new QWidget(this);
    bar->setObjectName("HomePosBranchBar");
    bar->setFixedHeight(64);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 80, 0);  // clear of the floating refresh button
    barRow->addStretch(1);
    auto* statusHolder = new QWidget(bar);
    branchBarSlot_ = new QVBoxLayout(statusHolder);
    branchBarSlot_->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(statusHolder);
    col->addWidget(bar);
    auto* area = new QWidget(this);
    branchAreaSlot_ = new QVBoxLayout(area);
    branchAreaSlot_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(area, 1);
}

void HomePosRightPanel::rebuildBranchBar() {
    const auto* loaded = std::get_if<BranchLoaded>(&AppScope::of(this).get<BranchCubit>().state());
    // Without a loaded state or with an empty list the slot is emptied; past this check
    // branches.front() is valid.
    if (!loaded || loaded->branches.empty()) {
        replaceIn(branchBarSlot_, branchBar_, nullptr);
        return;
    }
    // Updated in place: a press being written keeps its button (and its failure notice).
    if (auto* shown = dynamic_cast<BranchStatusButton*>(branchBar_)) {
        shown->setOpen(loaded->branches.front().isOpen);
        return;
    }
    // The callback can run after the panel has gone, so it holds a QPointer and ends quietly when
    // that is null or no hook was given.
    QPointer<HomePosRightPanel> self(this);
    replaceIn(branchBarSlot_, branchBar_,
              new BranchStatusButton(loaded->branches.front().isOpen, [self](bool isOpen) -> QCoro::Task<void> {
                  if (!self || !self->hooks_.onToggleBranch) co_return;
                  QCoro::Task<void> toggle = self->hooks_.onToggleBranch(isOpen);
                  co_await std::move(toggle);
              }));
}

void HomePosRightPanel::rebuildBranchArea() {
    const bool open = hooks_.branchIsOpen && hooks_.branchIsOpen();
    // branchAreaOpen_ starts empty, and an empty optional equals neither true nor false, so the
    // first call builds a side even for a closed branch.
    if (branchAreaOpen_ == open) return;  // the catalogue side keeps its state while the branch stays open
    branchAreaOpen_ = open;
    // These pointers lead into the widget that replaceIn is about to discard, so they are dropped
    // first. While the closed panel shows, actionButton() returns null and hasActions() is false.
    actions_.clear();
    productArea_ = nullptr;
    if (!open) {
        QPointer<HomePosRightPanel> self(this);
        replaceIn(branchAreaSlot_, branchArea_, new BranchClosedState([self]() -> QCoro::Task<void> {
                      // Unlike the bar's button, a missing panel or hook throws here, so the
                      // closed panel gets a failure and not a silent success.
                      if (!self || !self->hooks_.onToggleBranch)
                          throw BranchStateError("No hay una sucursal activa cargada");
                      QCoro::Task<void> open = self->hooks_.onToggleBranch(false);
                      co_await std::move(open);
                  }));
        return;
    }
    auto* side = new QWidget;
    side->setObjectName("HomePosCatalogSide");
    auto* col = new QVBoxLayout(side);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    productArea_ = hooks_.makeProductArea ? hooks_.makeProductArea() : new QWidget;
    col->addWidget(productArea_, 1);
    col->addWidget(buildActionBar());
    replaceIn(branchAreaSlot_, branchArea_, side);
    // Runs last, when the actions are filled and the side is in its slot, so the hook can already
    // use productArea() and actionButton().
    if (hooks_.catalogShown) hooks_.catalogShown();
}

QWidget* HomePosRightPanel::buildActionBar() {
    auto* bar = new QFrame;
    bar->setObjectName("HomePosActionBar");
    bar->setFixedHeight(80);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(6);
    // The vector is a temporary that lives until the loop ends, so its options can be moved out.
    for (ActionButtonOptions& o : hooks_.actions ? hooks_.actions() : std::vector<ActionButtonOptions>{}) {
        auto* b = new ActionButton(std::move(o), bar);
        // The label without its spaces names the button: "Enviar Orden" gives
        // ActionButton_EnviarOrden. The name is set once and does not follow a later setText().
        b->setObjectName("ActionButton_" + QString(b->text()).remove(' '));
        row->addWidget(b, 1);
        actions_.push_back(b);
    }
    return bar;
}

// Matches the text shown now, so a button whose label was changed is found only under its new
// label.
ActionButton* HomePosRightPanel::actionButton(const QString& label) const {
    for (auto* b : actions_)
        if (b->text() == label) return b;
    return nullptr;
}
