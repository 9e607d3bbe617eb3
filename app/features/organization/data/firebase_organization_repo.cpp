/*
 * Looks up one organization in Firestore and converts the document found into an Organization.
 */
#include "features/organization/data/firebase_organization_repo.h"

#include "common/app_exception.h"

#include <stdexcept>

FirebaseOrganizationRepo::FirebaseOrganizationRepo(cloud::Firestore* db)
    : organizations_((db ? *db : cloud::Firestore::instance()).collection("organizations")) {}

QCoro::Task<Organization> FirebaseOrganizationRepo::fetchOrganization(std::string orgId) {
    std::string cause;
    const std::string idField = "id";
    // Matches the id field stored in the document, not the document's name.
    const cloud::Query query = organizations_.where(idField, cloud::Op::Eq, orgId).limit(1);
    try {
        const cloud::QuerySnapshot snap = co_await query.get();
        if (snap.empty()) throw AppException("Organization not found");
        co_return Organization::fromJson(snap.docs().front().data());
    } catch (const std::exception& e) {
        // Copies the text because the exception may be gone after the handler; the throw below
        // adds the prefix.
        cause = e.what();
    }
    throw std::runtime_error("Error fetching organization: " + cause);
}
