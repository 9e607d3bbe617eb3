#pragma once
// The SQLite store's field index: one row (grp, field, kind, value, doc) per indexed scalar field of a
// document, with values SQLite orders as the client does, so that a query seeks rows instead of scanning a
// collection. Only the fields that queries filter on are indexed (indexedField).

#include "cloud/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace localcloud::store {

class Connection;
class Statement;

// The kinds of the field index, in the document database's order across kinds.
enum IndexKind { kNull = 0, kBool = 1, kNumber = 2, kTimestamp = 3, kText = 4 };

using IndexValue = std::variant<std::int64_t, double, std::string>;

// One row of the field index: a scalar field of a document with a value SQLite orders like the client.
struct IndexEntry {
    std::string field;
    int kind;
    IndexValue value;

    bool operator<(const IndexEntry& o) const {
        if (field != o.field) return field < o.field;
        if (kind != o.kind) return kind < o.kind;
        return value < o.value;
    }
    bool operator==(const IndexEntry& o) const { return field == o.field && kind == o.kind && value == o.value; }
};

// The index form of a scalar value; nothing for lists, maps and NaN (never found by an index seek).
std::optional<std::pair<int, IndexValue>> indexForm(const cloud::Value& v);

// Whether a field (dotted for a nested one) is kept in the field index.
bool indexedField(std::string_view field);

// The index rows of a document, sorted.
std::vector<IndexEntry> entriesOf(const cloud::Map& data);

void bindIndexValue(Statement& st, int index, const IndexValue& v);

// Inside a write transaction: brings the rows of document `doc` from `before` to `after` (both sorted; an
// empty one for a new or a deleted document), touching only the rows that differ.
void updateIndexRows(Connection& db, const std::string& grp, std::int64_t doc, const std::vector<IndexEntry>& before,
                     const std::vector<IndexEntry>& after);

}  // namespace localcloud::store
