#pragma once
// The sale request that the create-sale function receives (as the value of "sale"), also rebuilt from an
// order document for a receipt. It is written, never read back: no reader.
//
//   Sale s;  s.id = ...; s.products = {...};
//   cloud::Map body{{"sale", s.toJson()}};
//   Sale forReceipt = s.copyWith({.id = orderId, .orderNumber = 17, .paymentStatus = "paid"});

#include "common/date_time.h"
#include "features/sales/domain/entities/cash_breakdown.h"
#include "features/sales/domain/entities/sale_product.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SaleOrder;

// Who created the sale.
struct SaleCreatedBy {
    std::string name;    // the cashier's full name
    std::string userId;  // the cashier's employee id

    // "name", "timestamp" (the given time as ISO text) and "userId", in this order.
    cloud::Map toJson(const corvane::DateTime& timestamp) const;
    bool operator==(const SaleCreatedBy&) const = default;
};

struct Sale {
    // The fields a copy may replace; the others are kept.
    struct Changes {
        std::optional<double> balance;
        std::optional<std::string> id;
        std::optional<std::int64_t> orderNumber;
        std::optional<std::string> paymentStatus;
        std::optional<double> totalPaid;
        std::optional<std::string> type;
    };

    std::string id;  // the time of creation in milliseconds since the epoch, as decimal text
    std::string orgId;
    std::string branchId;
    std::optional<std::string> clientId;
    std::optional<std::string> cajaId;
    std::optional<std::string> warehouseId;
    std::optional<std::int64_t> orderNumber;  // only on records built for receipts
    std::string type;                         // "Efectivo", "Pendiente", "Tarjeta", "Transferencia"
    std::vector<SaleProduct> products;
    double total = 0;
    std::optional<CashBreakdown> cashBreakdown;
    double totalPaid = 0;
    std::optional<double> cashReceived;
    std::optional<double> cashChange;
    std::optional<CashBreakdown> cashChangeBreakdown;
    std::optional<std::string> tableOrCustomerName;
    std::optional<std::string> notes;
    std::optional<std::string> paymentStatus;  // "pending" or "paid"
    std::optional<double> balance;
    std::optional<std::string> paymentMethod;  // "cash", "card" or "transfer"
    std::optional<std::string> paymentForm;    // "01", "03", "04", "28"
    bool printKitchenOnly = false;
    std::string from = "POS";
    corvane::DateTime timestamp;
    bool isTakeaway = false;
    double changeRemaining = 0;
    bool isDriveThru = false;
    std::optional<SaleCreatedBy> createdBy;

    // The receipt's record of an order as it stands: its ids, number, customer, lines, totals, reference,
    // notes, payment status and method, time and flags, from = its source, the balance it still owes, and
    // type = its payment method, else its source. The register, the cash figures and the payment form are
    // left to the caller (a payment's receipt shows the payment, a reprint the order).
    static Sale fromOrder(const SaleOrder& order);

    cloud::Map toJson() const;
    Sale copyWith(const Changes& changes = {}) const;

    bool operator==(const Sale&) const = default;
};
