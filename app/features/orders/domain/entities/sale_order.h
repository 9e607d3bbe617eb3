#pragma once
// An order of the day as the cloud functions wrote it in "orders". The terminal reads orders, claims them
// for printing and writes back a few fields; it never creates one.
//
//   SaleOrder o = SaleOrder::fromJson(doc.data());   // throws cloud::TypeError / corvane::FormatError
//   double owed = o.outstandingBalance();
//
// The reader is strict where the order list must not show a half-read order (required keys, kinds of
// flags) and lenient for the optional texts and amounts.

#include "cloud/value.h"
#include "common/date_time.h"
#include "features/sales/domain/entities/cash_breakdown.h"
#include "features/sales/domain/entities/sale_product.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SaleOrder {
    std::string id;
    std::optional<std::int64_t> orderNumber;
    std::string orgId;
    std::string branchId;
    std::optional<std::string> clientId;
    std::optional<std::string> comment;
    std::string status;
    std::vector<SaleProduct> products;
    double total = 0;
    double totalPaid = 0;
    std::optional<double> cashReceived;
    std::optional<double> cashChange;
    std::optional<std::string> tableOrCustomerName;
    std::optional<std::string> notes;
    std::optional<std::string> paymentStatus;
    std::optional<std::string> paymentMethod;
    std::optional<double> balance;
    bool printKitchenOnly = false;
    double change = 0;
    std::string source;
    corvane::DateTime timestamp;
    bool isTakeaway = false;
    std::optional<bool> printed;
    double changeRemaining = 0;
    std::optional<CashBreakdown> changeBreakdown;
    bool isDriveThru = false;
    std::optional<std::string> orderId;
    std::optional<std::string> invoiceId;
    std::optional<std::string> invoiceUuid;
    std::optional<std::string> invoiceStatus;

    // Builds an order from a document's data; fails with cloud::TypeError (a missing required key, a
    // value of the wrong kind) or corvane::FormatError (a timestamp text that does not parse).
    static SaleOrder fromJson(const cloud::Map& json);
    // Every key but "orderNumber", in the stored order; "timestamp" as a cloud timestamp.
    cloud::Map toJson() const;

    struct CopyArgs {
        std::optional<CashBreakdown> changeBreakdown;
        std::optional<std::string> clientId;
    };
    // A copy with the given values in place; a value not given (or none) keeps the old one.
    SaleOrder copyWith(CopyArgs args) const;

    // What is still owed: 0 when the payment status is "paid"; else the stored balance, or total minus
    // paid; never negative.
    double outstandingBalance() const;

    bool operator==(const SaleOrder&) const = default;
};

// "completed" or "finished", trimmed and in any case.
bool isCompletedOrderStatus(std::string_view status);
// "cancelled", "canceled", "cancelada" or "cancelado", trimmed and in any case.
bool isCancelledOrderStatus(std::string_view status);
