#pragma once
// The bodies the terminal posts to the sales functions, as typed requests: the payment of an order
// (createPaymentHttp), the cancellation of a sale (updateSaleHttp) and the invoice of an order
// (createInvoiceHttp). Each writes its keys in the function's order; the idempotency key of the operation,
// when it has one, goes last, so that the function recognises the operation when it comes again.
//
//   PaymentRequest p{.orgId = "org-demo", ..., .paymentMethod = "card", .idempotencyKey = key};
//   FunctionResult r = co_await sales.createPayment(p);

#include "cloud/value.h"

#include <optional>
#include <string>

struct PaymentRequest {
    // Which keys are written: the checkout writes every key, null when it has no value; the orders view
    // writes "cashReceived" only for cash and the two breakdowns only when it has them, before "cardType".
    enum class Keys { every, onlyKnown };

    std::string orgId;
    std::string branchId;
    std::string saleId;  // the order being paid
    std::string registerId;
    double amount = 0;
    std::string paymentForm;             // "01" cash, "03" transfer, "04" credit card, "28" debit card
    std::string paymentMethod;           // "cash", "card", "transfer"
    std::optional<double> cashReceived;  // cash only
    double changeGiven = 0;
    std::optional<std::string> cardType;  // "debit", "credit"
    std::optional<std::string> referenceNumber;
    std::optional<cloud::Map> cashBreakdown;
    std::optional<cloud::Map> changeBreakdown;
    // Cash typed in dollars on the light payment's pad: how many. An added key, written after the request's
    // own and only for cash: the function puts its whole bills, not pesos, in the drawer's books.
    std::optional<double> cashReceivedUSD;
    std::optional<std::string> idempotencyKey;
    Keys keys = Keys::every;

    cloud::Map toJson() const;
};

struct SaleCancellationRequest {
    std::string saleId;
    std::string cancelReason;  // the reason's label
    bool reverseCash = false;
    bool reverseStock = false;
    std::string currentRegisterId;
    std::string cancelledById;
    std::string cancelledByName;
    std::optional<std::string> idempotencyKey;

    // "action" ("cancel"), "saleId", "cancelReason", "reverseCash", "reverseStock", "currentRegisterId",
    // "cancelledBy" {"id", "name"}, every key always present.
    cloud::Map toJson() const;
};

struct InvoiceRequest {
    std::string orderId;
    std::string contactId;
    std::string paymentForm;
    std::string paymentMethod;
    std::string invoiceUse;
    std::optional<std::string> idempotencyKey;

    // "orderId", "contactId", "paymentForm", "paymentMethod", "invoiceUse".
    cloud::Map toJson() const;
};
