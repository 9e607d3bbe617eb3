#pragma once
// The typed JSON the store keeps in documents.data. Plain JSON for what JSON can say without losing the
// kind, small wrappers for the rest:
//   text, bool, null, list, map      as in JSON
//   integer                          a number without fraction or exponent: 3
//   real                             always with a fraction or exponent: 3.0, 1e+21; {"$double":"NaN"}
//                                    for NaN and the infinities
//   timestamp                        {"$ts":"2025-03-01T19:45:00.000000Z"} (UTC, microseconds)
//   a map whose only key starts "$"  {"$map":{...}} so it is never mistaken for a wrapper
// The text is readable with the sqlite3 shell and json_extract, and decoding never guesses a kind.

#include "cloud/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QByteArray;

namespace localcloud::store {

std::string encodeDocument(const cloud::Map& data);
// Appends the document's text to `out` (a message being written): the very text `data` was decoded from
// when it is a map the decode cache handed out and still holds, else the text encodeDocument writes.
// Either decodes to `data`.
void appendDocument(QByteArray& out, const cloud::Map& data);
// Throws cloud::Exception("data-loss") when the text is not a document this codec wrote. Texts decoded
// lately are served from a bounded cache of decoded maps (decode_cache.h; a copy each time), so reading
// the same documents again costs a copy instead of a parse.
cloud::Map decodeDocument(std::string_view text);
// The same document shared and read-only: a cached one is handed out as it is, without a copy.
std::shared_ptr<const cloud::Map> decodeShared(std::string_view text);
// Decoded without the cache: a text read once (a message on the wire), which would only push stored
// documents out of it.
cloud::Map decodeOnce(std::string_view text);
// How many texts were decoded (cached or not) since the program started: what a reader costs, for tests.
std::uint64_t decodeCount();
// Empties that cache (benchmarks of the cold path).
void clearDecodeCache();

// "2025-03-01T19:45:00.000000Z" for the years 1 to 9999, and back (nothing on malformed text).
std::string formatTimestamp(cloud::Timestamp t);
std::optional<cloud::Timestamp> parseTimestamp(std::string_view text);

}  // namespace localcloud::store
