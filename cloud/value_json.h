#pragma once
// Typed values to and from JSON documents (nlohmann), for the code that builds or reads wire bodies as
// documents. Kept apart from cloud/value.h so that the many units that only read values do not parse
// the JSON library.

#include "cloud/value.h"

#include <nlohmann/json.hpp>

namespace cloud {

// Integers stay integers, reals stay reals, key order is kept; a timestamp becomes
// {"_seconds": s, "_nanoseconds": n}; reading never yields a timestamp.
using Json = nlohmann::ordered_json;
Json toJson(const Value& v);
Json toJson(const Map& m);
// Arrays and objects nested deeper than kMaxJsonDepth throw TypeError: the text comes from outside, and
// a value that deep would exhaust the stack of every walk over it.
inline constexpr int kMaxJsonDepth = 64;
Value fromJson(const Json& j);
Map mapFromJson(const Json& j);  // TypeError when j is not an object

}  // namespace cloud
