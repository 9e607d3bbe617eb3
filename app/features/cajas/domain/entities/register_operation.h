#pragma once
// A register operation as the cashier asks for it: open the register, report a count, close it, send cash
// to a hub register, or approve or reject a transfer that reached this hub. toJson is the payload the
// register function reads ("data" of the envelope that RegisterOrchestrator posts), keys in the order the
// function's contract gives: "action", "orgId", "branchId", "registerId", then the action's own keys with
// "createdBy" where each action puts it.
//
//   RegisterOperation op{scope, RegisterOpening{.baseCashMXN = 500, .exchangeRate = 17.5}};
//   co_await RegisterOrchestrator().update(op);

#include "cloud/value.h"
#include "features/sales/domain/entities/cash_breakdown.h"

#include <cstdint>
#include <string>
#include <variant>

// The register acted on, and who acts.
struct RegisterScope {
    std::string orgId;
    std::string branchId;
    std::string registerId;
    std::string employeeId;
};

// Where the terminal stands (the branch's place), sent with an opening and a closing.
struct DeviceLocation {
    double latitude = 0;
    double longitude = 0;
};

// "open": the opening cash.
struct RegisterOpening {
    double baseCashMXN = 0;
    double baseCashUSD = 0;
    double exchangeRate = 1;  // pesos per dollar used for the opening
    DeviceLocation location;
};

// "balance": the cash counted, reported before the close.
struct RegisterCount {
    CashBreakdown counted;
    double exchangeRate = 1;
};

// "close": the register closes with the cash counted.
struct RegisterClosing {
    CashBreakdown counted;
    double exchangeRate = 1;
    DeviceLocation location;
};

// "transfer-create": cash sent to a hub register, pending until the hub decides.
struct TransferCreation {
    std::string hubId;
    std::int64_t amountCents = 0;
};

// "transfer-post" (approve) or "transfer-reject": the hub decides on a pending transfer.
struct TransferDecision {
    std::string transferId;
    bool approve = true;
};

struct RegisterOperation {
    using Request = std::variant<RegisterOpening, RegisterCount, RegisterClosing, TransferCreation, TransferDecision>;

    RegisterScope scope;
    Request request;

    // "open", "balance", "close", "transfer-create", "transfer-post" or "transfer-reject".
    std::string action() const;
    cloud::Map toJson() const;
};
