#pragma once
// The signed-in user's organisation, read once per fetch (not kept live).

#include "features/organization/domain/entities/organization.h"
#include "features/organization/domain/repos/organization_repo.h"
#include "viewkit/cubit.h"

// moc cannot parse the coroutine headers; it only needs to skip these declarations.
#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <string>
#include <variant>

struct OrganizationInitial {};
struct OrganizationLoading {};
struct OrganizationLoaded {
    Organization organization;
};
struct OrganizationError {};

using OrganizationState = std::variant<OrganizationInitial, OrganizationLoading, OrganizationLoaded, OrganizationError>;

class OrganizationCubit : public viewkit::Cubit<OrganizationState> {
public:
    explicit OrganizationCubit(OrganizationRepo& repo, QObject* parent = nullptr);

    // Loading, then Loaded or Error. Never throws; an empty id simply finds nothing.
    QCoro::Task<void> fetchMyOrganization(std::string orgId);

private:
    OrganizationRepo& repo_;
};
