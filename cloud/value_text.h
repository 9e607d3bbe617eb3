#pragma once
// The one text form of a stored value, for readers that show or compare a value as text: text as it is,
// every other kind as Value::toDisplayString renders it (true -> "true", 5 -> "5", 5.0 -> "5.0",
// [a, b] -> "[a, b]", {k: v} -> "{k: v}"; toDisplayString gives null as "null"). These add what null
// means to such a reader: missing.
//
//   cloud::asText(doc.get("saleId"))                   // none for null
//   cloud::asTextOr(doc.get("description"), "Sin nombre")

#include "cloud/value.h"

#include <optional>
#include <string>

namespace cloud {

// None for null, else v.toDisplayString().
std::optional<std::string> asText(const Value& v);
// `fallback` for null, else v.toDisplayString().
std::string asTextOr(const Value& v, std::string fallback);

}  // namespace cloud
