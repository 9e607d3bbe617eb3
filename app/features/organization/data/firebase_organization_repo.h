#pragma once

#include "cloud/firestore.h"
#include "features/organization/domain/repos/organization_repo.h"

class FirebaseOrganizationRepo : public OrganizationRepo {
public:
    // Takes the "organizations" collection of the given database, or of the default one, once.
    explicit FirebaseOrganizationRepo(cloud::Firestore* db = nullptr);
    QCoro::Task<Organization> fetchOrganization(std::string orgId) override;

private:
    cloud::CollectionReference organizations_;
};
