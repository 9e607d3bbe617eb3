#include "app/authenticated_app_wrapper.h"

#include "app/home_pages.h"
#include "common/app_scope.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/updates/presentation/dialogs/windows_update_dialog.h"
#include "viewkit/frame.h"

#include <QVBoxLayout>

AuthenticatedAppWrapper::AuthenticatedAppWrapper(AppUser user, QWidget* parent)
    : QWidget(parent), user_(std::move(user)) {
    setObjectName("AuthenticatedAppWrapper");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    dashboard_ = makeDashboardPage(user_);
    l->addWidget(dashboard_);
    // Mounted once the builder has put it in the tree (the scope is found above it).
    QMetaObject::invokeMethod(
        this, [this] { mount(); }, Qt::QueuedConnection);
}

void AuthenticatedAppWrapper::mount() {
    if (mounted_) return;
    mounted_ = true;
    ++mounts_;
    AppScope& scope = AppScope::of(this);
    // Branch and organisation loads, not awaited (trees made by tests may leave the holders out).
    if (user_.branchId && !user_.branchId->empty() && scope.knows<BranchCubit>())
        (void)scope.get<BranchCubit>().fetchBranchById(*user_.branchId);
    if (!user_.orgId.empty() && scope.knows<OrganizationCubit>())
        (void)scope.get<OrganizationCubit>().fetchMyOrganization(user_.orgId);
    // Once per wrapper, after its first frame, without waiting for it.
    viewkit::addPostFrameCallback(this, [this] { (void)checkForWindowsUpdates(this); });
}
