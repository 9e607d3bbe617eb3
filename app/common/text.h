#pragma once
// Plain text helpers shared by the entity readers, the session and the forms.

#include <string>
#include <string_view>

namespace corvane::text {

// Without leading and trailing white space (space, tab, line breaks, form feed, vertical tab).
inline std::string trim(std::string_view s) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

}  // namespace corvane::text
