/*
 * Reads an organisation's contacts with one query and turns each document into an entity. Failures
 * of the query and of the conversion end in one exception type with a common prefix.
 */
#include "features/contacts/data/firebase_contact_repo.h"

#include "common/app_exception.h"
#include "common/entity_json.h"

FirebaseContactRepo::FirebaseContactRepo() : db_(&cloud::Firestore::instance()) {}
FirebaseContactRepo::FirebaseContactRepo(cloud::Firestore& db) : db_(&db) {}

QCoro::Task<std::vector<Contact>> FirebaseContactRepo::fetchContactsByOrgId(std::string orgId) {
    std::string cause;
    try {
        const cloud::Query query = db_->collection("contacts").where("orgId", cloud::Op::Eq, orgId);
        const cloud::QuerySnapshot snap = co_await query.get();
        std::vector<Contact> out;
        out.reserve(snap.docs().size());
        // One document that cannot be converted fails the whole fetch; no partial list is
        // returned.
        for (const auto& doc : snap.docs()) out.push_back(Contact::fromJson(doc.data()));
        co_return out;
    } catch (const std::exception& e) {
        cause = entityjson::errorText(e);
    }
    throw AppException("Error fetching Contacts: " + cause);
}
