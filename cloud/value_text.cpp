#include "cloud/value_text.h"

namespace cloud {

std::optional<std::string> textOf(const Value& v) {
    if (v.isNull()) return std::nullopt;
    return v.toDisplayString();
}

std::string textOr(const Value& v, std::string fallback) {
    return v.isNull() ? std::move(fallback) : v.toDisplayString();
}

}  // namespace cloud
