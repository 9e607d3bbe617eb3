#include "features/organization/data/firebase_organization_repo.h"

#include <stdexcept>

FirebaseOrganizationRepo::FirebaseOrganizationRepo(cloud::Firestore* db)
    : organizations_((db ? *db : cloud::Firestore::instance()).collection("organizations")) {}

QCoro::Task<Organization> FirebaseOrganizationRepo::fetchOrganization(std::string orgId) {
    std::string cause;
    try {
        const cloud::QuerySnapshot snap =
            co_await organizations_.where("id", cloud::Op::Eq, orgId).limit(1).get();
        if (snap.empty()) throw std::runtime_error("Exception: Organization not found");
        co_return Organization::fromJson(snap.docs().front().data());
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw std::runtime_error("Error fetching organization: " + cause);
}
