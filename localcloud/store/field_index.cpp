#include "localcloud/store/field_index.h"

#include "localcloud/store/sqlite_db.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace localcloud::store {

using cloud::Map;
using cloud::Value;

std::optional<std::pair<int, IndexValue>> indexForm(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return std::make_pair(int(kNull), std::int64_t(0));
        case Value::Type::Bool: return std::make_pair(int(kBool), std::int64_t(v.asBool() ? 1 : 0));
        case Value::Type::Int: return std::make_pair(int(kNumber), v.asInt());
        case Value::Type::Double:
            if (std::isnan(v.asDouble())) return std::nullopt;
            return std::make_pair(int(kNumber), v.asDouble());
        case Value::Type::Timestamp: return std::make_pair(int(kTimestamp), v.asTimestamp().micros);
        case Value::Type::String: return std::make_pair(int(kText), v.asString());
        default: return std::nullopt;
    }
}

// The fields that queries filter on: the application's, the functions', the served cloud's own. Only these
// are kept in the field index (every field of every document would cost a commit about ten times the pages
// it writes). A filter on any other field is still answered: the candidates come from an indexed filter of
// the same query, or from the collection, and every document is checked against every filter. Rows that
// older files hold for other fields are never sought and do no harm. A query on a new field that must be
// fast adds the field here (and rebuilds its rows: documents written before do not have them).
bool indexedField(std::string_view field) {
    static const std::set<std::string_view> kFields{"branchId",   "createdAt",  "destinationCajaId",
                                                    "employeeId", "id",         "isActive",
                                                    "orderRef",   "orgId",      "originCajaId",
                                                    "productId",  "registerId", "saleId",
                                                    "sessionId",  "sku",        "status",
                                                    "timestamp",  "type"};
    return kFields.count(field) > 0;
}

namespace {

void collectEntries(const Map& data, const std::string& prefix, std::vector<IndexEntry>& out) {
    for (const auto& [k, v] : data) {
        std::string name = prefix.empty() ? k : prefix + "." + k;
        if (v.isMap()) {
            collectEntries(v.asMap(), name, out);
        } else if (!indexedField(name)) {
            continue;
        } else if (auto form = indexForm(v)) {
            out.push_back(IndexEntry{std::move(name), form->first, std::move(form->second)});
        }
    }
}

void deleteEntries(Connection& db, const std::string& grp, std::int64_t doc, const std::vector<IndexEntry>& entries) {
    for (const auto& e : entries) {
        Statement& st = db.prepare(
            "DELETE FROM field_index WHERE grp = ?1 AND field = ?2 AND kind = ?3 AND value = ?4 AND doc = ?5");
        st.bind(1, grp).bind(2, e.field).bind(3, std::int64_t(e.kind));
        bindIndexValue(st, 4, e.value);
        st.bind(5, doc);
        st.run();
    }
}

void insertEntries(Connection& db, const std::string& grp, std::int64_t doc, const std::vector<IndexEntry>& entries) {
    for (const auto& e : entries) {
        Statement& st =
            db.prepare("INSERT OR REPLACE INTO field_index(grp, field, kind, value, doc) VALUES(?1, ?2, ?3, ?4, ?5)");
        st.bind(1, grp).bind(2, e.field).bind(3, std::int64_t(e.kind));
        bindIndexValue(st, 4, e.value);
        st.bind(5, doc);
        st.run();
    }
}

}  // namespace

std::vector<IndexEntry> entriesOf(const Map& data) {
    std::vector<IndexEntry> out;
    collectEntries(data, {}, out);
    std::sort(out.begin(), out.end());
    return out;
}

void bindIndexValue(Statement& st, int index, const IndexValue& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        st.bind(index, *i);
    else if (const auto* d = std::get_if<double>(&v))
        st.bind(index, *d);
    else
        st.bind(index, std::get<std::string>(v));
}

void updateIndexRows(Connection& db, const std::string& grp, std::int64_t doc, const std::vector<IndexEntry>& before,
                     const std::vector<IndexEntry>& after) {
    std::vector<IndexEntry> removed, added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    deleteEntries(db, grp, doc, removed);
    insertEntries(db, grp, doc, added);
}

}  // namespace localcloud::store
