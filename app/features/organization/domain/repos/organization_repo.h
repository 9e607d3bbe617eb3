#pragma once
// Where organisations come from.

#include "features/organization/domain/entities/organization.h"

#include <QCoro/QCoroTask>

#include <string>

class OrganizationRepo {
public:
    virtual ~OrganizationRepo() = default;
    // The organisation whose stored "id" is the given id. Every failure, "not found" included, is raised
    // as a std::runtime_error whose text begins "Error fetching organization: ".
    virtual QCoro::Task<Organization> fetchOrganization(std::string orgId) = 0;
};
