/*
 * Moves a sale between shapes: an order becomes a sale record, a sale is copied with a few fields
 * replaced, and a sale is written out as a map for sending. In the map, some absent optional
 * fields lose their key while others keep it with an empty value, so a new field has to pick one
 * of the two treatments. The creator's map holds no time of its own and is given the sale's
 * timestamp.
 */
#include "features/sales/domain/entities/sale.h"

#include "common/entity_json.h"
#include "features/orders/domain/entities/sale_order.h"

#include <QString>

cloud::Map SaleCreatedBy::toJson(const corvane::DateTime& timestamp) const {
    cloud::Map m;
    m.set("name", name);
    m.set("timestamp", corvane::toIsoString(timestamp));
    m.set("userId", userId);
    return m;
}

// Trims through QString, so a text made only of spaces, tabs or line breaks counts as blank too.
static bool isBlank(const std::string& s) { return QString::fromStdString(s).trimmed().isEmpty(); }

Sale Sale::fromOrder(const SaleOrder& order) {
    Sale s;
    s.id = order.id;
    s.orgId = order.orgId;
    s.branchId = order.branchId;
    s.clientId = order.clientId;
    s.orderNumber = order.orderNumber;
    s.products = order.products;
    s.total = order.total;
    s.totalPaid = order.totalPaid;
    s.tableOrCustomerName = order.tableOrCustomerName;
    s.notes = order.notes;
    s.paymentStatus = order.paymentStatus;
    s.paymentMethod = order.paymentMethod;
    s.timestamp = order.timestamp;
    s.isTakeaway = order.isTakeaway;
    s.isDriveThru = order.isDriveThru;
    // An order paid by "card" gets the type "card"; one without a payment method and with source
    // "POS" gets "POS".
    s.type = order.paymentMethod.value_or(order.source);
    s.balance = order.outstandingBalance();
    s.from = order.source;
    s.printKitchenOnly = false;
    s.changeRemaining = 0;
    return s;
}

cloud::Map Sale::toJson() const {
    // Formatted once and used for both "timestamp" and the one inside "sourceData", so the two
    // texts are identical.
    const std::string iso = corvane::toIsoString(timestamp);
    cloud::Map m;
    m.set("id", id);
    m.set("orgId", orgId);
    // An id of only spaces is left out here, while the warehouse id below is left out only when it
    // has no characters at all.
    if (clientId && !isBlank(*clientId)) m.set("clientId", *clientId);
    m.set("branchId", branchId);
    m.set("saleId", nullptr);
    m.set("cajaId", cajaId);
    if (warehouseId && !warehouseId->empty()) m.set("warehouseId", *warehouseId);
    m.set("orderNumber", orderNumber);
    m.set("type", type);
    m.set("products", entityjson::mapList(products));
    m.set("total", total);
    m.set("totalPaid", totalPaid);
    if (cashReceived) m.set("cashReceived", *cashReceived);
    if (cashChange) m.set("cashChange", *cashChange);
    if (cashChangeBreakdown) m.set("cashChangeBreakdown", cashChangeBreakdown->toJson());
    if (tableOrCustomerName) m.set("tableOrCustomerName", *tableOrCustomerName);
    if (notes) m.set("notes", *notes);
    if (paymentStatus) m.set("paymentStatus", *paymentStatus);
    if (balance) m.set("balance", *balance);
    if (paymentMethod) m.set("paymentMethod", *paymentMethod);
    if (paymentForm) m.set("paymentForm", *paymentForm);
    m.set("printKitchenOnly", printKitchenOnly);
    // The key is written even without a breakdown, with a default value in its place; "createdBy"
    // is treated the same way.
    m.set("cashBreakdown", cashBreakdown ? cloud::Value(cashBreakdown->toJson()) : cloud::Value());
    m.set("from", from);
    m.set("timestamp", iso);
    m.set("sourceData", cloud::Map{{"type", "order"}, {"id", id}, {"timestamp", iso}});
    m.set("createdBy", createdBy ? cloud::Value(createdBy->toJson(timestamp)) : cloud::Value());
    m.set("isTakeaway", isTakeaway);
    m.set("changeRemaining", changeRemaining);
    m.set("isDriveThru", isDriveThru);
    return m;
}

// An unset change means "keep", so a copy can replace a balance, order number or payment status
// but cannot clear it. The tests are for presence, not value: a balance of 0 does replace the old
// one.
Sale Sale::copyWith(const Changes& c) const {
    Sale s = *this;
    if (c.balance) s.balance = c.balance;
    if (c.id) s.id = *c.id;
    if (c.orderNumber) s.orderNumber = c.orderNumber;
    if (c.paymentStatus) s.paymentStatus = c.paymentStatus;
    if (c.totalPaid) s.totalPaid = *c.totalPaid;
    if (c.type) s.type = *c.type;
    return s;
}
