#pragma once
// States of ContactCubit. Plain values without equality: every emission reaches the listeners.

#include "features/contacts/domain/entities/contact.h"

#include <string>
#include <variant>
#include <vector>

struct ContactInitial {};
struct ContactsLoading {};
struct ContactsLoaded {
    std::vector<Contact> contacts;
};
struct ContactsError {  // the last fetch or invoice request failed
    std::string message;
};
struct ContactUploading {};  // an invoice request is running
struct ContactInvoiceSuccess {
    std::string message;
    cloud::Map data;  // the invoice function's reply data
};

using ContactState = std::variant<ContactInitial, ContactsLoading, ContactsLoaded, ContactsError, ContactUploading,
                                  ContactInvoiceSuccess>;
