#pragma once
// The first screen of a signed-in cashier: greeting, organisation, the branch selector (switches the
// session to another branch of the organisation where the user holds a membership), quick-access cards
// ("POS" opens the terminal) and the side menu, permanent at 800 px and wider, over the page below that.
//
// A branch switch: (confirmation when the cart has lines) -> membership check -> cart emptied ->
// AuthCubit::setCurrentBranch (the sign-in's rights) -> branch, inventory, categories and register reloaded.
// Only one switch runs at a time; the selector is disabled with a progress ring meanwhile.

#include "features/organization/domain/entities/branch.h"

#include <QWidget>

#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class AuthCubit;
class QLabel;
class QVBoxLayout;

class DashboardPage : public QWidget {
public:
    explicit DashboardPage(QWidget* parent = nullptr);

    bool isMounted() const { return mounted_; }
    const std::vector<Branch>& allowedBranches() const { return allowedBranches_; }
    bool isSwitching() const { return switching_; }
    bool wideLayout() const { return wide_; }

    // The selector's choice: an empty id does nothing; otherwise a switch with confirmation.
    QCoro::Task<void> onBranchChanged(std::string branchId);
    QCoro::Task<void> switchBranch(std::string branchId, bool requireConfirm);
    // Opens the side menu over the page (the title bar's menu button).
    void openMenu();
    void closeMenu();
    QWidget* menuOverlay() const { return overlay_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void mount();
    QCoro::Task<void> loadAllowedBranches();
    // Awaited in order; the parts that could not be reloaded ("inventario, caja"), empty when all were.
    QCoro::Task<std::string> reloadBranchScopedData(std::string branchId);
    void rebuildSelector();
    // The selector shows the session's branch (the first allowed one when that is not in the list).
    void showSessionBranch();
    void showReloadFailure(const std::string& branchId, const std::string& what);
    QWidget* buildContent();
    QWidget* card(const QString& name, const QString& title, const QString& subtitle, int icon, bool enabled);

    AuthCubit* auth_ = nullptr;
    std::vector<Branch> allowedBranches_;
    bool switching_ = false;
    bool mounted_ = false;
    bool wide_ = false;
    QWidget* permanentMenu_ = nullptr;
    QWidget* overlay_ = nullptr;
    QWidget* selectorHolder_ = nullptr;
    QWidget* selector_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* welcome_ = nullptr;
};
