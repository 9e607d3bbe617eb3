#pragma once
// InvoiceRepo over the HTTP cloud function "createInvoiceHttp".

#include "features/sales/domain/repos/sale_repo.h"

class FirebaseInvoiceRepo : public InvoiceRepo {
public:
    FirebaseInvoiceRepo();  // the signed-in user's token and the installation's addresses
    explicit FirebaseInvoiceRepo(IdTokenProvider idToken);

    QCoro::Task<cloud::Map> createInvoice(std::string contactId, std::string invoiceUse, std::string orderId,
                                          std::string paymentForm, std::string paymentMethod) override;

private:
    IdTokenProvider idToken_;
};
