#pragma once
// The organisation's customers, read only.

#include "features/contacts/domain/entities/contact.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <string>
#include <vector>

class ContactRepo {
public:
    virtual ~ContactRepo() = default;
    // The contacts whose "orgId" is orgId, in the database's order. Raises AppException
    // ("Error fetching Contacts: " and the cause) when the query or one document's reading fails.
    virtual QCoro::Task<std::vector<Contact>> fetchContactsByOrgId(std::string orgId) = 0;
};
