#pragma once
// Why an order is cancelled, and the request the cancellation function receives. The reason decides
// whether the money paid goes back out of the register and whether the items go back into stock.
//
//   cloud::Map payload = buildSaleCancellationPayload("EMP-0001", "Ana Demo", "caja-1",
//                                                     SaleCancellationReason::normalReturn, orderId, 150.0);
//   co_await sales.cancelSale(payload);

#include "cloud/value.h"
#include "features/sales/domain/entities/function_requests.h"

#include <array>
#include <string>

enum class SaleCancellationReason { notPickedUp, paymentNotCompleted, normalReturn, captureError, damagedProduct };

// Every reason, in the order the cancel dialog offers them.
inline constexpr std::array<SaleCancellationReason, 5> kSaleCancellationReasons{
    SaleCancellationReason::notPickedUp, SaleCancellationReason::paymentNotCompleted,
    SaleCancellationReason::normalReturn, SaleCancellationReason::captureError, SaleCancellationReason::damagedProduct};

// The text shown for the reason and sent as "cancelReason".
std::string label(SaleCancellationReason reason);
// The money paid is refunded from the register (only when something was paid).
bool reverseCash(SaleCancellationReason reason);
// The sold items return to the inventory.
bool reverseStock(SaleCancellationReason reason);

// True when the cancellation gives money back: the order was paid (in full or in part) and the reason
// refunds.
bool cancellationRefunds(SaleCancellationReason reason, double totalPaid);
// The sentence that tells the cashier what the cancellation will do; always matches the payload's flags.
std::string cancellationExplanation(SaleCancellationReason reason, double totalPaid);

// The cancellation of an order for the reason, with its flags decided by the reason and what was paid.
SaleCancellationRequest saleCancellationRequest(const std::string& cancelledById, const std::string& cancelledByName,
                                                const std::string& currentRegisterId, SaleCancellationReason reason,
                                                const std::string& saleId, double totalPaid);
// Its body: "action", "saleId", "cancelReason", "reverseCash", "reverseStock", "currentRegisterId" and
// "cancelledBy" {"id", "name"}, in this order; every key always present.
cloud::Map buildSaleCancellationPayload(const std::string& cancelledById, const std::string& cancelledByName,
                                        const std::string& currentRegisterId, SaleCancellationReason reason,
                                        const std::string& saleId, double totalPaid);
