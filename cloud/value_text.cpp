/*
 * Renders stored values as text, testing for null before rendering.
 */
#include "cloud/value_text.h"

namespace cloud {

std::optional<std::string> asText(const Value& v) {
    // Empty text is not null, so it comes back as "".
    if (v.isNull()) return std::nullopt;
    return v.toDisplayString();
}

std::string asTextOr(const Value& v, std::string fallback) {
    return v.isNull() ? std::move(fallback) : v.toDisplayString();
}

}  // namespace cloud
