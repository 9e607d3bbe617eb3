#pragma once
// Plain text helpers shared by the entity readers, the session and the forms.
//
//   corvane::text::equalsIgnoringCase("BEBIDAS FRÍAS", "Bebidas frías")                  // true
//   corvane::text::containsIgnoringCase("COMERCIALIZADORA PEÑA SA DE CV", "peña sa")    // true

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

// The one way texts are compared without case: UTF-8 in, Unicode case folding (accented capitals, Ñ and
// Ü fold like A to Z do), UTF-8 out. Accents stay: "peña" does not match "pena".
std::string foldCase(std::string_view utf8);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// An empty needle is contained in every text.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

}  // namespace corvane::text
