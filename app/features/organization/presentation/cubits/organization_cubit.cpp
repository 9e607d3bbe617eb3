/*
 * Fetches an organisation through the repository and publishes the stages as states; the text of a
 * failure goes to the log, since OrganizationError carries none.
 */
#include "features/organization/presentation/cubits/organization_cubit.h"

#include "platform/log.h"

#include <QPointer>

OrganizationCubit::OrganizationCubit(OrganizationRepo& repo, QObject* parent)
    : viewkit::Cubit<OrganizationState>(OrganizationInitial{}, parent), repo_(repo) {}

QCoro::Task<void> OrganizationCubit::fetchMyOrganization(std::string orgId) {
    // The object may be destroyed while the repository is awaited, so each path after the wait
    // tests this before it publishes.
    QPointer<OrganizationCubit> self(this);
    publish(OrganizationLoading{});
    std::string failure;
    try {
        Organization org = co_await repo_.fetchOrganization(orgId);
        if (!self) co_return;
        publish(OrganizationLoaded{std::move(org)});
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return;
    corvane::log::console("❌ [OrganizationCubit] orgId=" + orgId + " " + failure);
    publish(OrganizationError{});
}
