/*
 * Works out what a write leaves of a document, which documents a query takes, and how a sorted
 * result changes from one state to the next. A full result goes through matchesFilters and then
 * orderAndLimit, while a live one can be kept current by applyChanges, which moves just the
 * written documents inside a SharedResult. Both sort through the same ordered() helper with ties
 * broken by path, so a binary search with comesBefore finds what either of them placed. Those
 * searches need the very order the result was sorted by, and every document in it must have each
 * order field, because the looked-up values are dereferenced unchecked.
 */
#include "cloud/document_rules.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace cloud {

namespace {

// Both limits are seconds from 1970 times a million. The upper one adds 999999 so that the whole
// last second still counts.
constexpr std::int64_t kMinTimestampMicros = -62135596800LL * 1000000;           // 0001-01-01T00:00:00Z
constexpr std::int64_t kMaxTimestampMicros = 253402300799LL * 1000000 + 999999;  // 9999-12-31T23:59:59.999999Z
// The document itself is the first level and a map in one of its fields is checked at depth 1, so
// 19 maps may nest below the document and a map met at depth 20 is refused.
constexpr int kMaxDepth = 20;

// The length test keeps the leading and trailing pairs from sharing characters: "___" is an
// ordinary name, "____" is reserved.
bool isReservedKey(std::string_view key) {
    return key.size() >= 4 && key.substr(0, 2) == "__" && key.substr(key.size() - 2) == "__";
}

// Walks a value recursively. `depth` counts maps only, and `where` grows into the dotted path of
// the field so that an error can name the place.
void validateValue(const Value& v, int depth, const std::string& where) {
    switch (v.type()) {
        case Value::Type::Timestamp: {
            const auto m = v.asTimestamp().micros;
            if (m < kMinTimestampMicros || m > kMaxTimestampMicros)
                throw Exception("invalid-argument", "Timestamp out of range (years 1 to 9999) at \"" + where + "\"");
            break;
        }
        case Value::Type::List:
            for (const auto& e : v.asList()) {
                // Only a list directly inside a list is refused; a list inside a map inside a list
                // passes.
                if (e.isList())
                    throw Exception("invalid-argument", "Nested arrays are not supported at \"" + where + "\"");
                // Elements keep the depth of their list, so a map in a list counts as deep as a
                // map standing in the field itself.
                validateValue(e, depth, where);
            }
            break;
        case Value::Type::Map: {
            // Checked before the entries are read, so even an empty map at this depth fails, and
            // the recursion is bounded.
            if (depth >= kMaxDepth) throw Exception("invalid-argument", "Maps nested too deeply at \"" + where + "\"");
            for (const auto& [k, e] : v.asMap()) {
                if (k.empty()) throw Exception("invalid-argument", "Empty field name in \"" + where + "\"");
                if (isReservedKey(k)) throw Exception("invalid-argument", "Reserved field name \"" + k + "\"");
                validateValue(e, depth + 1, where.empty() ? k : where + "." + k);
            }
            break;
        }
        default: break;
    }
}

// Deep merge: maps merge key by key, everything else replaces.
void mergeInto(Map& target, const Map& source) {
    for (const auto& [k, v] : source) {
        Value* existing = target.find(k);
        // {a:{x:1}} merged with {a:{y:2}} becomes {a:{x:1,y:2}}. If either side is not a map the
        // source value replaces the old one whole, lists included; an empty source map leaves an
        // existing map as it was.
        if (existing && existing->isMap() && v.isMap())
            mergeInto(existing->asMap(), v.asMap());
        else
            target.set(k, v);
    }
}

// Follows the dotted path one name per call, creating maps on the way. Expects a path that passed
// validateFieldPath.
void setField(Map& data, std::string_view fieldPath, const Value& value) {
    const auto dot = fieldPath.find('.');
    if (dot == std::string_view::npos) {
        data.set(std::string(fieldPath), value);
        return;
    }
    const std::string head(fieldPath.substr(0, dot));
    Value* child = data.find(head);
    // A value that is not a map gives way to one: setting "a.b" to 1 in {a:5} yields {a:{b:1}},
    // and the 5 is lost.
    if (!child || !child->isMap()) {
        data.set(head, Value(Map{}));
        child = data.find(head);
    }
    setField(child->asMap(), fieldPath.substr(dot + 1), value);
}

bool isNaN(const Value& v) { return v.isDouble() && std::isnan(v.asDouble()); }

// Integers and reals share a rank, so a range on 3 can match 3.5; different ranks never match in a
// range.
int kindRank(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return 0;
        case Value::Type::Bool: return 1;
        case Value::Type::Int:
        case Value::Type::Double: return 2;
        case Value::Type::Timestamp: return 3;
        case Value::Type::String: return 4;
        case Value::Type::List: return 5;
        case Value::Type::Map: return 6;
    }
    return 7;
}

bool matchesFilter(const Filter& f, const Map& data) {
    const Value* v = findField(data, f.field);
    // A document without the field fails every filter, even equality with null, which needs a
    // stored null.
    if (!v) return false;
    switch (f.op) {
        case Op::Eq: return compareValues(*v, f.value) == 0;
        case Op::In:
            for (const auto& candidate : f.value.asList())
                if (compareValues(*v, candidate) == 0) return true;
            return false;
        default: break;
    }
    // Keeps a range within one kind, whatever compareValues says about the order between kinds. A
    // stored NaN matches no range either.
    if (kindRank(*v) != kindRank(f.value) || isNaN(*v)) return false;
    const auto c = compareValues(*v, f.value);
    switch (f.op) {
        case Op::Lt: return c < 0;
        case Op::Le: return c <= 0;
        case Op::Gt: return c > 0;
        case Op::Ge: return c >= 0;
        default: return false;
    }
}

bool isRange(Op op) { return op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge; }

}  // namespace

// The views point into the caller's string, which must outlive them. Empty segments are kept:
// "a//b" gives "a", "", "b", and an empty path gives one empty segment, which is how validatePath
// notices them.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

// A path without a slash has no parent and gives an empty string.
std::string parentPath(std::string_view documentPath) {
    const auto slash = documentPath.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(documentPath.substr(0, slash));
}

std::string lastSegment(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Comparing whole strings would give another order: '-' sorts before '/', so "a-b/x" would precede
// "a/x", while by segments "a" comes before "a-b".
int comparePaths(std::string_view a, std::string_view b) {
    while (true) {
        const auto sa = a.find('/'), sb = b.find('/');
        const std::string_view ha = a.substr(0, sa), hb = b.substr(0, sb);
        if (const int c = ha.compare(hb); c != 0) return c < 0 ? -1 : 1;
        const bool endA = sa == std::string_view::npos, endB = sb == std::string_view::npos;
        // When all shared segments are equal the shorter path comes first: "a/b" before "a/b/c".
        if (endA || endB) return endA == endB ? 0 : (endA ? -1 : 1);
        a = a.substr(sa + 1);
        b = b.substr(sb + 1);
    }
}

void validateFieldPath(std::string_view fieldPath) {
    if (fieldPath.empty()) throw Exception("invalid-argument", "Field path must not be empty");
    std::size_t start = 0;
    while (true) {
        const auto dot = fieldPath.find('.', start);
        const auto name = fieldPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches a leading, trailing or doubled dot, since ".a", "a." and "a..b" each yield an
        // empty name.
        if (name.empty())
            throw Exception("invalid-argument",
                            "Invalid field path \"" + std::string(fieldPath) + "\": empty field name");
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
}

// The result points into `data` and holds only while that map is left unchanged. A stored null
// gives a pointer to the null value, not nullptr.
const Value* findField(const Map& data, std::string_view fieldPath) {
    const Map* current = &data;
    while (true) {
        const auto dot = fieldPath.find('.');
        const Value* v = current->find(fieldPath.substr(0, dot));
        if (!v || dot == std::string_view::npos) return v;
        if (!v->isMap()) return nullptr;
        current = &v->asMap();
        fieldPath = fieldPath.substr(dot + 1);
    }
}

void validateDocumentData(const Map& data) {
    for (const auto& [k, v] : data) {
        if (k.empty()) throw Exception("invalid-argument", "Empty field name in document data");
        if (isReservedKey(k)) throw Exception("invalid-argument", "Reserved field name \"" + k + "\"");
        validateValue(v, 1, k);
    }
}

// Builds a new map and leaves `before` alone, so a failure halfway changes nothing for the caller.
std::optional<Map> applyWrite(const std::optional<Map>& before, const DocumentWrite& write) {
    switch (write.kind) {
        case DocumentWrite::Kind::Delete: return std::nullopt;
        case DocumentWrite::Kind::Set: validateDocumentData(write.data); return write.data;
        case DocumentWrite::Kind::Merge: {
            validateDocumentData(write.data);
            // A missing document merges as an empty one. Keys with dots are plain names here; only
            // Update reads them as paths.
            Map result = before.value_or(Map{});
            mergeInto(result, write.data);
            return result;
        }
        case DocumentWrite::Kind::Update: {
            // All keys and values are checked before the document is looked at, so a bad key
            // reports "invalid-argument" even when the document is missing.
            for (const auto& [k, v] : write.data) {
                validateFieldPath(k);
                std::size_t start = 0;
                while (true) {  // each name of a dotted key follows the data rules too
                    const auto dot = k.find('.', start);
                    if (isReservedKey(std::string_view(k).substr(
                            start, dot == std::string::npos ? std::string::npos : dot - start)))
                        throw Exception("invalid-argument", "Reserved field name in \"" + k + "\"");
                    if (dot == std::string::npos) break;
                    start = dot + 1;
                }
                validateValue(v, 1, k);
            }
            if (!before) throw Exception("not-found", "No document to update: " + write.path);
            Map result = *before;
            // Fields go in one by one in the map's order, so if both "a" and "a.b" are given, the
            // later one works on what the earlier one left.
            for (const auto& [k, v] : write.data) setField(result, k, v);
            return result;
        }
    }
    return std::nullopt;
}

void validateQuery(const QuerySpec& querySpec) {
    for (const auto& f : querySpec.filters) {
        validateFieldPath(f.field);
        if (f.op == Op::In) {
            // matchesFilter reads the value as a list without asking again, so this check has to
            // come first.
            if (!f.value.isList() || f.value.asList().empty())
                throw Exception(
                    "invalid-argument",
                    "Invalid query: 'in' filters need a non-empty list of values (field \"" + f.field + "\")");
        } else if (isRange(f.op)) {
            if (f.value.isNull() || isNaN(f.value))
                throw Exception("invalid-argument",
                                "Invalid query: null and NaN only support equality (field \"" + f.field + "\")");
        }
    }
    for (const auto& o : querySpec.orderBy) validateFieldPath(o.field);
    // orderAndLimit casts the limit to an unsigned size, where a negative number would become so
    // large that it limits nothing.
    if (querySpec.limit && *querySpec.limit <= 0)
        throw Exception("invalid-argument", "Invalid query: limit must be positive");
}

bool matchesFilters(const QuerySpec& querySpec, const Map& data) {
    for (const auto& f : querySpec.filters)
        if (!matchesFilter(f, data)) return false;
    return true;
}

std::vector<OrderBy> effectiveOrder(const QuerySpec& querySpec) {
    if (!querySpec.orderBy.empty()) return querySpec.orderBy;
    // Only the first range filter gives an order. With equality and "in" filters alone the order
    // stays empty and the result is sorted by path, ascending.
    for (const auto& f : querySpec.filters)
        if (isRange(f.op)) return {OrderBy{f.field, false}};
    return {};
}

namespace {

// The sort of a result: by the order fields' values (looked up beforehand), ties by path in the direction
// of the last order field.
bool ordered(const std::vector<OrderBy>& order, const Value* const* keysA, const std::string& pathA,
             const Value* const* keysB, const std::string& pathB) {
    // The first field whose values differ decides; later fields only break its ties.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto c = compareValues(*keysA[i], *keysB[i]);
        if (c != 0) return order[i].descending ? c > 0 : c < 0;
    }
    const int c = comparePaths(pathA, pathB);
    // With a descending last field, equal documents "c/p1" and "c/p2" come out as p2, p1. Without
    // order fields the paths ascend.
    const bool lastDescending = !order.empty() && order.back().descending;
    return lastDescending ? c > 0 : c < 0;
}

}  // namespace

bool comesBefore(const std::vector<OrderBy>& order, const DocumentSnapshot& a, const DocumentSnapshot& b) {
    std::vector<const Value*> ka, kb;
    ka.reserve(order.size());
    kb.reserve(order.size());
    for (const auto& o : order) {
        ka.push_back(findField(a.data(), o.field));
        kb.push_back(findField(b.data(), o.field));
    }
    return ordered(order, ka.data(), a.path(), kb.data(), b.path());
}

void insertInOrder(const std::vector<OrderBy>& order, std::vector<DocumentSnapshot>& docs, DocumentSnapshot doc) {
    // A binary search, so `docs` must already be sorted by this same order.
    auto at = std::upper_bound(
        docs.begin(), docs.end(), doc,
        [&order](const DocumentSnapshot& a, const DocumentSnapshot& b) { return comesBefore(order, a, b); });
    docs.insert(at, std::move(doc));
}

// Sorts small records of value pointers and indexes, so the field lookups are not repeated in each
// comparison and no snapshot moves during the sort.
void orderAndLimit(const QuerySpec& querySpec, std::vector<DocumentSnapshot>& docs) {
    const auto order = effectiveOrder(querySpec);
    // The order values of every document, looked up once.
    struct Keyed {
        // Points into the data of `docs`, which must stay untouched until the sort is over.
        std::vector<const Value*> keys;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(docs.size());
    for (std::size_t i = 0; i < docs.size(); ++i) {
        Keyed k{{}, i};
        bool complete = true;
        for (const auto& o : order) {
            const Value* v = findField(docs[i].data(), o.field);
            if (!v) {
                complete = false;  // documents lacking an order field are not in the result
                break;
            }
            k.keys.push_back(v);
        }
        if (complete) keyed.push_back(std::move(k));
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        return ordered(order, a.keys.data(), docs[a.index].path(), b.keys.data(), docs[b.index].path());
    });
    std::size_t n = keyed.size();
    // The limit counts after dropping and sorting: of five documents with one incomplete and a
    // limit of 3, the first three of the remaining four are kept.
    if (querySpec.limit) n = std::min(n, static_cast<std::size_t>(*querySpec.limit));
    std::vector<DocumentSnapshot> out;
    out.reserve(n);
    // Snapshots are moved out only now, because the comparison above still read their paths and
    // values.
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::move(docs[keyed[i].index]));
    docs = std::move(out);
}

std::vector<DocumentChange> diffSnapshots(const std::vector<DocumentSnapshot>& before,
                                          const std::vector<DocumentSnapshot>& after, bool& orderChanged) {
    std::vector<DocumentChange> changes;
    // The keys are views of the paths inside `before` and `after`, so both maps must not outlive
    // the two lists.
    std::unordered_map<std::string_view, int> old, now;
    old.reserve(before.size());
    now.reserve(after.size());
    for (std::size_t i = 0; i < before.size(); ++i) old.emplace(before[i].path(), static_cast<int>(i));
    for (std::size_t i = 0; i < after.size(); ++i) now.emplace(after[i].path(), static_cast<int>(i));
    // A removal carries its place in the untouched old result, not one shifted by the removals
    // reported before it.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!now.count(before[i].path())) changes.push_back({ChangeType::Removed, before[i], static_cast<int>(i), -1});
    // The documents reported unchanged keep their order; one that moved past them is reported modified, so
    // that a list following the changes ends in this order.
    int lastKept = -1;
    // From A, B, C to C, A, B: C was at 2 and is kept, so lastKept is 2; A (0) and B (1) lie
    // before it and are reported modified although their data is the same.
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto& d = after[i];
        auto it = old.find(d.path());
        if (it == old.end()) {
            changes.push_back({ChangeType::Added, d, -1, static_cast<int>(i)});
        } else if (!(before[static_cast<std::size_t>(it->second)].data() == d.data()) || it->second < lastKept) {
            changes.push_back({ChangeType::Modified, d, it->second, static_cast<int>(i)});
        } else {
            lastKept = it->second;
        }
    }
    orderChanged = before.size() != after.size();
    for (std::size_t i = 0; !orderChanged && i < after.size(); ++i) orderChanged = before[i].path() != after[i].path();
    return changes;
}

std::vector<DocumentChange> allAdded(const std::vector<DocumentSnapshot>& docs) {
    std::vector<DocumentChange> changes;
    changes.reserve(docs.size());
    for (std::size_t i = 0; i < docs.size(); ++i)
        changes.push_back({ChangeType::Added, docs[i], -1, static_cast<int>(i)});
    return changes;
}

std::vector<DocumentChange> applyChanges(const std::vector<OrderBy>& order, SharedResult& result,
                                         std::vector<DocumentChange> changes) {
    // Fetched before anything is altered, so snapshots already delivered keep their own list.
    auto& docs = result.edit();
    // The lookup by path takes the new states here and the list follows below; indexOf needs the
    // two to agree once this returns.
    for (const auto& c : changes) {
        if (c.type == ChangeType::Removed)
            result.byPath_.erase(c.doc.path());
        else
            result.byPath_.insert_or_assign(c.doc.path(), c.doc);
    }
    auto before = [&order](const DocumentSnapshot& a, const DocumentSnapshot& b) { return comesBefore(order, a, b); };
    // One document changed and still sorts between its neighbours: it stays at its place.
    if (changes.size() == 1 && changes[0].type == ChangeType::Modified) {
        auto& c = changes[0];
        const auto at = static_cast<std::size_t>(c.oldIndex);
        // Only the direct neighbours need comparing, as the rest of the list is already sorted. A
        // missing neighbour at either end counts as fitting.
        if ((at == 0 || before(docs[at - 1], c.doc)) && (at + 1 == docs.size() || before(c.doc, docs[at + 1]))) {
            docs[at] = c.doc;
            c.newIndex = c.oldIndex;
            return changes;
        }
    }
    std::vector<int> leaving;
    for (const auto& c : changes)
        if (c.oldIndex >= 0) leaving.push_back(c.oldIndex);
    // Erasing from the highest place down keeps the remaining places valid: with 1 and 4 leaving,
    // erasing 1 first would shift the document at 4 to 3.
    std::sort(leaving.begin(), leaving.end(), std::greater<>());
    for (int at : leaving) docs.erase(docs.begin() + at);
    // Modified documents left the list above too, so each insertion searches among up-to-date
    // states only.
    for (const auto& c : changes)
        if (c.type != ChangeType::Removed) insertInOrder(order, docs, c.doc);
    // Places are read after the last insertion, since a later one can shift an earlier one: a
    // document put at 2 stands at 3 once another goes in at 0.
    for (auto& c : changes)
        if (c.type != ChangeType::Removed)
            c.newIndex = static_cast<int>(std::lower_bound(docs.begin(), docs.end(), c.doc, before) - docs.begin());
    return changes;
}

void inReportOrder(std::vector<DocumentChange>& changes) {
    // Removals compare equal to each other, and the stable sort then leaves them in the order they
    // were given.
    std::stable_sort(changes.begin(), changes.end(), [](const DocumentChange& a, const DocumentChange& b) {
        const bool ra = a.type == ChangeType::Removed, rb = b.type == ChangeType::Removed;
        if (ra != rb) return ra;
        return !ra && a.newIndex < b.newIndex;
    });
}

const QuerySnapshot::Documents& SharedResult::docs() const {
    // Stands in until the first reset or edit, so callers get an empty list instead of a null
    // pointer.
    static const QuerySnapshot::Documents none;
    return docs_ ? *docs_ : none;
}

QuerySnapshot::Documents& SharedResult::edit() {
    if (!docs_) {
        docs_ = std::make_shared<QuerySnapshot::Documents>();
    } else if (docs_.use_count() > 1) {
        // A snapshot still shares the list, so this object goes on with a copy and the snapshot
        // keeps the old one.
        docs_ = std::make_shared<QuerySnapshot::Documents>(*docs_);
    } else {
        // The last snapshot's holder (maybe on another thread) let go of it: its reads come before our writes.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *docs_;
}

void SharedResult::reset(QuerySnapshot::Documents docs) {
    // A new list replaces the pointer instead of overwriting the old list, which delivered
    // snapshots may still hold.
    docs_ = std::make_shared<QuerySnapshot::Documents>(std::move(docs));
    byPath_.clear();
    byPath_.reserve(docs_->size());
    // Filled from docs_ because the parameter has been moved from by now.
    for (const auto& d : *docs_) byPath_.emplace(d.path(), d);
}

// The path alone says nothing about the place, so the stored state supplies the order values for a
// binary search.
int SharedResult::indexOf(const std::vector<OrderBy>& order, const std::string& path) const {
    auto known = byPath_.find(path);
    if (known == byPath_.end()) return -1;
    const auto& all = docs();
    auto at = std::lower_bound(all.begin(), all.end(), known->second,
                               [&order](const auto& a, const auto& b) { return comesBefore(order, a, b); });
    // A result not in this order (a server's own): looked through.
    if (at == all.end() || at->path() != path)
        at = std::find_if(all.begin(), all.end(), [&path](const DocumentSnapshot& d) { return d.path() == path; });
    return at == all.end() ? -1 : static_cast<int>(at - all.begin());
}

}  // namespace cloud
