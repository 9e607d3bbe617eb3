#pragma once
// What a call of a cloud function came to, read in one place: whether it succeeded, the text to show when
// it did not, and the function's reply as it arrived. The reply keeps the keys of the wire ("success",
// "message" and the function's own, plus what the caller adds, such as "createdSaleId"), so logs and
// readers of other keys see exactly what the function sent.
//
//   FunctionResult r = co_await sales.createSale(sale);
//   if (!r.ok()) showError(r.messageOr("No se pudo crear la venta."));
//   std::optional<std::int64_t> n = r.get("orderNumber").isInt() ? ... ;

#include "cloud/value.h"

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

    bool ok() const { return success_; }
    // The reply's "message" in its text form; none when missing or null.
    const std::optional<std::string>& message() const { return message_; }
    // message(), else `fallback` when it is missing or empty.
    std::string messageOr(std::string fallback) const;

    const cloud::Map& reply() const { return reply_; }
    const cloud::Value& get(std::string_view key) const { return reply_.get(key); }
    // Adds or replaces a key of the reply (what the caller learnt from it); "success" and "message" are
    // read once, when the result is made, and stay as they were.
    void set(std::string key, cloud::Value value) { reply_.set(std::move(key), std::move(value)); }

private:
    explicit FunctionResult(cloud::Map reply);

    cloud::Map reply_;
    bool success_ = false;
    std::optional<std::string> message_;
};

// Whether the call succeeded (as r.ok()).
inline bool isSuccess(const FunctionResult& r) { return r.ok(); }
