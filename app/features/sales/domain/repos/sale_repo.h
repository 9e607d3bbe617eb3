#pragma once
// The sales, payments and cancellations, recorded only through the cloud functions. Every call answers
// with a FunctionResult: ok() only when the call succeeded, the text to show when it failed, and on
// success every key of the function's reply.
//
//   FunctionResult r = co_await repo.createSale(sale);
//   if (!r.ok()) showError(r.messageOr("..."));

#include "cloud/value.h"
#include "features/sales/domain/entities/sale.h"
#include "services/functions_client_result.h"

#include <QString>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <optional>

class SaleRepo {
public:
    virtual ~SaleRepo() = default;
    // Posts {"sale": sale.toJson()} to "createSaleHttp".
    virtual QCoro::Task<FunctionResult> createSale(Sale sale) = 0;
    // Posts the payment request itself to "createPaymentHttp".
    virtual QCoro::Task<FunctionResult> createPayment(cloud::Map paymentRequest) = 0;
    // Posts the cancellation payload itself to "updateSaleHttp".
    virtual QCoro::Task<FunctionResult> cancelSale(cloud::Map cancellation) = 0;
};

// The invoice request; raises AppException with the server's message (or a fixed text) on failure.
class InvoiceRepo {
public:
    virtual ~InvoiceRepo() = default;
    // On success the function's reply, whose "data" is an object.
    virtual QCoro::Task<cloud::Map> createInvoice(std::string contactId, std::string invoiceUse, std::string orderId,
                                                  std::string paymentForm, std::string paymentMethod) = 0;
};

// Where the function clients find the signed-in user's ID token: none when nobody is signed in, an empty
// text when the auth client gave none. The default asks the auth client without forcing a refresh.
using IdTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
