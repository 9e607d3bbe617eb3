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
Value fromJson(const Json& j);
Map mapFromJson(const Json& j);  // TypeError when j is not an object

}  // namespace cloud
