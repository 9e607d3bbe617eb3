/*
 * Builds the JSON bodies for payments, cancellations and invoices from typed requests. The order
 * of the set calls is the order intended for the keys, with the idempotency key written last.
 */
#include "features/sales/domain/entities/function_requests.h"

namespace {

cloud::Value orNull(const std::optional<std::string>& s) { return s ? cloud::Value(*s) : cloud::Value(); }

// An empty key is left out like a missing one, so the body never carries a blank key.
void keyLast(cloud::Map& body, const std::optional<std::string>& key) {
    if (key && !key->empty()) body.set("idempotencyKey", *key);
}

}  // namespace

cloud::Map PaymentRequest::toJson() const {
    // Chooses between two layouts: every writes null for absent values, onlyKnown leaves out
    // absent cash values. The card type and reference number are written in both, null when
    // absent.
    const bool every = keys == Keys::every;
    cloud::Map m;
    m.set("orgId", orgId);
    m.set("branchId", branchId);
    m.set("saleId", saleId);
    m.set("registerId", registerId);
    m.set("amount", amount);
    m.set("paymentForm", paymentForm);
    m.set("paymentMethod", paymentMethod);
    if (cashReceived)
        m.set("cashReceived", *cashReceived);
    else if (every)
        m.set("cashReceived", cloud::Value());
    m.set("changeGiven", changeGiven);
    // The breakdowns are handled in two places because their position differs: before "cardType"
    // in this layout, after "referenceNumber" in the other.
    if (!every) {
        if (cashBreakdown) m.set("cashBreakdown", *cashBreakdown);
        if (changeBreakdown) m.set("changeBreakdown", *changeBreakdown);
    }
    m.set("cardType", orNull(cardType));
    m.set("referenceNumber", orNull(referenceNumber));
    if (every) {
        m.set("cashBreakdown", cashBreakdown ? cloud::Value(*cashBreakdown) : cloud::Value());
        m.set("changeBreakdown", changeBreakdown ? cloud::Value(*changeBreakdown) : cloud::Value());
    }
    // Left out entirely when absent, even in the layout that writes nulls, and ignored if the
    // method is not cash.
    if (cashReceivedUSD && paymentMethod == "cash") m.set("cashReceivedUSD", *cashReceivedUSD);
    keyLast(m, idempotencyKey);
    return m;
}

cloud::Map SaleCancellationRequest::toJson() const {
    cloud::Map m;
    m.set("action", "cancel");
    m.set("saleId", saleId);
    m.set("cancelReason", cancelReason);
    m.set("reverseCash", reverseCash);
    m.set("reverseStock", reverseStock);
    m.set("currentRegisterId", currentRegisterId);
    // The person's id and name are nested in one object, unlike the flat fields around them.
    m.set("cancelledBy", cloud::Map{{"id", cancelledById}, {"name", cancelledByName}});
    keyLast(m, idempotencyKey);
    return m;
}

cloud::Map InvoiceRequest::toJson() const {
    cloud::Map m;
    m.set("orderId", orderId);
    m.set("contactId", contactId);
    m.set("paymentForm", paymentForm);
    m.set("paymentMethod", paymentMethod);
    m.set("invoiceUse", invoiceUse);
    keyLast(m, idempotencyKey);
    return m;
}
