#pragma once
// ContactRepo over the collection "contacts" of the document database.

#include "cloud/firestore.h"
#include "features/contacts/domain/repos/contact_repo.h"

class FirebaseContactRepo : public ContactRepo {
public:
    FirebaseContactRepo();  // the default database
    explicit FirebaseContactRepo(cloud::Firestore& db);

    QCoro::Task<std::vector<Contact>> fetchContactsByOrgId(std::string orgId) override;

private:
    cloud::Firestore* db_;
};
