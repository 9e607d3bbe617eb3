#pragma once
// A branch's request of products from the warehouse. The terminal creates it pending and records it as
// delivered; approving, rejecting and shipping happen elsewhere and fill the other fields.

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>
#include <vector>

enum class RequestStatus { pending, approved, rejected, delivered, shipped };

// The stored name ("pending", ...), and the status whose name equals the text exactly (else pending).
std::string requestStatusName(RequestStatus s);
RequestStatus requestStatusFrom(const cloud::Value& stored);

struct ProductRequestItem {
    std::string productId;
    std::string productName;
    std::string productImage;
    double requestedQuantity = 0;  // read from "requestedQuantity", else "quantity"
    std::optional<double> approvedQuantity;
    std::optional<double> shippedQuantity;
    double unitPrice = 0;
    std::string unit = "Unidad";
    std::optional<std::string> notes;
    double currentStock = 0;
    double requestedStock = 0;

    // Numbers must be numbers (text such as "4" fails the read).
    static ProductRequestItem fromJson(const cloud::Map& json);
    cloud::Map toJson() const;
    bool operator==(const ProductRequestItem&) const = default;
};

struct ProductRequest {
    std::string id;  // a new request takes the current time in milliseconds, as decimal text
    std::string orgId;
    std::string branchId;
    std::string branchName = "Sucursal";
    std::string requestedByUserId;
    std::string requestedByName = "Usuario";
    std::vector<ProductRequestItem> items;
    RequestStatus status = RequestStatus::pending;
    std::optional<std::string> rejectionReason;
    std::optional<std::string> approvedByUserId;
    std::optional<std::string> approvedByName;
    std::optional<std::string> shippedByUserId;
    std::optional<std::string> shippedByName;
    corvane::DateTime timestamp;
    std::optional<corvane::DateTime> approvedAt;
    std::optional<corvane::DateTime> shippedAt;
    std::optional<corvane::DateTime> deliveredAt;
    std::optional<std::string> notes;
    double totalAmount = 0;

    static ProductRequest fromJson(const cloud::Map& json);
    // Every key, absent fields as null; times as ISO-8601 text.
    cloud::Map toJson() const;
    // The delivered copy.
    ProductRequest copyWith(corvane::DateTime deliveredAt) const;
    bool operator==(const ProductRequest&) const = default;
};
