#pragma once
// What a call of a cloud function came to, read in one place: whether it succeeded, the text to show when
// it did not, and the function's reply as it arrived. The reply keeps the keys of the wire ("success",
// "message" and the function's own, plus what the caller adds, such as "createdSaleId"), so logs and
// readers of other keys see exactly what the function sent.
//
//   FunctionResult r = co_await sales.createSale(sale);
//   if (!r.ok()) showError(r.messageOr("No se pudo crear la venta."));
//   std::string orderId = r.saleIdOr(sale.id);                 // the order the sale function made
//   std::optional<std::int64_t> n = r.orderNumber();

#include "cloud/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class FunctionResult {
public:
    FunctionResult() : FunctionResult(failure({})) {}

    // A reply as the function sent it: a success only when its "success" holds the boolean true (the text
    // "true" is not a success).
    static FunctionResult fromReply(cloud::Map reply);
    // A call that failed before or without a usable reply: {"success": false, "message": message}.
    static FunctionResult failure(const std::string& message);
    // A failed call whose answer never came: `maybeArrived` when the request may have reached the function
    // (sent, then the connection was lost or timed out), so whether it ran is not known; otherwise it is
    // known not to have reached any server.
    static FunctionResult unanswered(const std::string& message, bool maybeArrived);

    bool ok() const { return success_; }
    // No answer came and the request may have reached the function: it may have run.
    bool outcomeUnknown() const { return reach_ == Reach::maybe; }
    // No answer came and the request reached no server: the function did not run.
    bool neverSent() const { return reach_ == Reach::never; }
    // The reply's "message" in its text form; none when missing or null.
    const std::optional<std::string>& message() const { return message_; }
    // message(), else `fallback` when it is missing or empty.
    std::string messageOr(std::string fallback) const;

    // The id of the order a sale function created: the first of "createdSaleId", "sale_id", "saleId", "id"
    // and "sale"."id" whose text is neither empty nor "null"; else `fallback`.
    std::string saleIdOr(const std::string& fallback) const;
    // As saleIdOr, without "createdSaleId" (what the function itself sent).
    std::string replySaleIdOr(const std::string& fallback) const;
    // The order's number: "orderNumber", else "order_number"; a number is truncated, a text is read as a
    // decimal whole number; none when neither holds one.
    std::optional<std::int64_t> orderNumber() const;
    // One stored or sent order number read that way.
    static std::optional<std::int64_t> orderNumberOf(const cloud::Value& value);

    const cloud::Map& reply() const { return reply_; }
    const cloud::Value& get(std::string_view key) const { return reply_.get(key); }
    // Adds or replaces a key of the reply (what the caller learnt from it); "success" and "message" are
    // read once, when the result is made, and stay as they were.
    void set(std::string key, cloud::Value value) { reply_.set(std::move(key), std::move(value)); }

private:
    enum class Reach { answered, never, maybe };
    explicit FunctionResult(cloud::Map reply);

    cloud::Map reply_;
    bool success_ = false;
    Reach reach_ = Reach::answered;
    std::optional<std::string> message_;
};

// Whether the call succeeded (as r.ok()).
inline bool isSuccess(const FunctionResult& r) { return r.ok(); }
