#pragma once
// The organisation's customers for the contact picker, the sales screen and the invoice page, and the
// invoice request of an order for one of them. Operations never raise: the outcome is the state.
//
//   (void)contacts.fetchContactsByOrgId(user.orgId);     // ContactsLoading, then ContactsLoaded / ContactsError
//   (void)contacts.createInvoice(contactId, "G03", orderId, "01");

#include "features/contacts/domain/repos/contact_repo.h"
#include "features/contacts/presentation/cubits/contact_states.h"
#include "viewkit/cubit.h"

class InvoiceRepo;

class ContactCubit : public viewkit::Cubit<ContactState> {
public:
    ContactCubit(ContactRepo& repo, InvoiceRepo& invoices, QObject* parent = nullptr);

    QCoro::Task<void> fetchContactsByOrgId(std::string orgId);
    // Always with the payment method "PUE" (one instalment).
    QCoro::Task<void> createInvoice(std::string contactId, std::string invoiceUse, std::string orderId,
                                    std::string paymentForm);

private:
    ContactRepo& repo_;
    InvoiceRepo& invoices_;
};
