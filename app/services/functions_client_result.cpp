/*
 * Reads a function's reply map into a verdict, a message and typed ids or numbers. The factories
 * end in the private constructor, which fixes success and message once; later set() calls change
 * only the map that the id and number readers look in. Those readers try their keys in turn and
 * pass over unusable values.
 */
#include "services/functions_client_result.h"

#include "cloud/value_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

std::optional<std::string> usableId(const cloud::Value& v) {
    std::optional<std::string> text = cloud::asText(v);
    if (!text || text->empty() || *text == "null") return std::nullopt;
    return text;
}

// A number is truncated; text is parsed as a decimal whole number; anything else gives none.
std::optional<std::int64_t> wholeNumber(const cloud::Value& v) {
    if (v.isInt()) return v.asInt();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The bound stays below the int64 limit of about 9.22e18, because casting a double outside
        // that range is undefined; NaN and infinities are refused for the same reason.
        if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (!v.isString()) return std::nullopt;
    const std::string s = v.asString();
    const std::size_t digits = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (digits == s.size()) return std::nullopt;
    for (std::size_t k = digits; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
    // strtoll leaves errno alone on success, so a stale ERANGE from earlier code would otherwise
    // reject a good number.
    errno = 0;
    const long long n = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return n;
}

}  // namespace

// reply_ must stay declared before success_ and message_ in the class: members initialise in
// declaration order, and both read from it.
FunctionResult::FunctionResult(cloud::Map reply)
    : reply_(std::move(reply)),
      success_(reply_.get("success") == cloud::Value(true)),
      message_(cloud::asText(reply_.get("message"))) {}

FunctionResult FunctionResult::fromReply(cloud::Map reply) { return FunctionResult(std::move(reply)); }

FunctionResult FunctionResult::failure(const std::string& message) {
    return FunctionResult(cloud::Map{{"success", false}, {"message", message}});
}

FunctionResult FunctionResult::unanswered(const std::string& message, bool maybeArrived) {
    FunctionResult r = failure(message);
    r.reach_ = maybeArrived ? Reach::maybe : Reach::never;
    return r;
}

std::string FunctionResult::messageOr(std::string fallback) const {
    return message_ && !message_->empty() ? *message_ : std::move(fallback);
}

std::string FunctionResult::saleIdOr(const std::string& fallback) const {
    if (auto id = usableId(get("createdSaleId"))) return *id;
    return replySaleIdOr(fallback);
}

std::string FunctionResult::replySaleIdOr(const std::string& fallback) const {
    // With an empty "sale_id", no other flat key and {"sale": {"id": "A7"}}, the result is "A7".
    for (const char* key : {"sale_id", "saleId", "id"})
        if (auto id = usableId(get(key))) return *id;
    if (const cloud::Value& sale = get("sale"); sale.isMap())
        if (auto id = usableId(sale.asMap().get("id"))) return *id;
    return fallback;
}

std::optional<std::int64_t> FunctionResult::orderNumber() const {
    if (auto n = wholeNumber(get("orderNumber"))) return n;
    return wholeNumber(get("order_number"));
}

std::optional<std::int64_t> FunctionResult::orderNumberOf(const cloud::Value& value) { return wholeNumber(value); }
