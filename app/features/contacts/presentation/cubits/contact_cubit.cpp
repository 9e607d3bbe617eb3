/*
 * Fetches contacts and requests invoices, publishing a progress state before each wait and an
 * outcome after it. Both operations write to the same single state, so starting an invoice
 * replaces a loaded contact list, and a screen that needs the list again has to fetch it again.
 * Errors of either kind arrive as the same state, told apart by their message prefix.
 */
#include "features/contacts/presentation/cubits/contact_cubit.h"

#include "features/sales/domain/repos/sale_repo.h"

#include <QPointer>

ContactCubit::ContactCubit(ContactRepo& repo, InvoiceRepo& invoices, QObject* parent)
    : viewkit::Cubit<ContactState>(ContactInitial{}, parent), repo_(repo), invoices_(invoices) {}

QCoro::Task<void> ContactCubit::fetchContactsByOrgId(std::string orgId) {
    QPointer<ContactCubit> self(this);
    publish(ContactsLoading{});
    std::vector<Contact> contacts;
    std::string failure;
    bool failed = false;
    try {
        contacts = co_await repo_.fetchContactsByOrgId(orgId);
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    }
    if (!self) co_return;
    if (failed)
        publish(ContactsError{"Failed to fetch contacts: " + failure});
    else
        publish(ContactsLoaded{std::move(contacts)});
}

QCoro::Task<void> ContactCubit::createInvoice(std::string contactId, std::string invoiceUse, std::string orderId,
                                              std::string paymentForm) {
    QPointer<ContactCubit> self(this);
    publish(ContactUploading{});
    std::string failure;
    cloud::Map data;
    try {
        const std::string method = "PUE";
        cloud::Map reply = co_await invoices_.createInvoice(contactId, invoiceUse, orderId, paymentForm, method);
        // Kept inside the try block so that the exception from a wrong reply is reported like a
        // failed call.
        data = reply.get("data").asMap();  // a reply without a data map is a failed request
    } catch (const std::exception& e) {
        failure = e.what();
        // The text doubles as the failure flag below; an exception with an empty message would
        // otherwise be published as a success.
        if (failure.empty()) failure = "error";
    }
    if (!self) co_return;
    if (!failure.empty())
        publish(ContactsError{"Error al crear factura: " + failure});
    else
        publish(ContactInvoiceSuccess{"Factura creada exitosamente", std::move(data)});
}
