#include "features/organization/data/organization_writer.h"

QCoro::Task<void> createOrganizationDocument(Organization organization, cloud::Firestore* db) {
    cloud::Firestore& store = db ? *db : cloud::Firestore::instance();
    const std::string collection = "organizations";
    const cloud::DocumentReference ref = store.collection(collection).doc(organization.id);
    cloud::Map data = organization.toJson();
    // Read and write in one transaction so that two creations with the same id cannot both succeed.
    auto write = [ref, data](cloud::Transaction& tx) -> cloud::Value {
        if (tx.get(ref).exists())
            throw cloud::Exception("already-exists", "Ya existe una organización con el id " + ref.id() + ".");
        tx.set(ref, data);
        return {};
    };
    co_await store.runTransaction(write);
}
