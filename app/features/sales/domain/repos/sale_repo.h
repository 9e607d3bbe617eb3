#pragma once
// The sales, payments and cancellations, recorded only through the cloud functions. Every call answers
// with a function result: a map whose "success" is true only when the call succeeded and whose "message"
// is the text to show when it failed; on success it holds every key of the function's reply.
//
//   FunctionResult r = co_await repo.createSale(sale);
//   if (!isSuccess(r)) showError(r.get("message").stringOr("..."));

#include "cloud/value.h"
#include "features/sales/domain/entities/sale.h"

#include <QString>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <optional>

using FunctionResult = cloud::Map;

// "success" holds the boolean true (the text "true" is not success).
inline bool isSuccess(const FunctionResult& r) { return r.get("success") == cloud::Value(true); }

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
