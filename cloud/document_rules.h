#pragma once
// The document database's rules as plain functions, shared by every backend so that they all answer
// alike: field paths, what a write does to a document, which documents a query matches and in which order.

#include "cloud/document_backend.h"
#include "cloud/firestore.h"
#include "cloud/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cloud {

// The path segments of "a/b/c" ({"a","b","c"}); no checking.
std::vector<std::string_view> splitPath(std::string_view path);
// The collection holding a document ("branches/b1/printers" for "branches/b1/printers/p1").
std::string parentPath(std::string_view documentPath);
// The last segment of a path.
std::string lastSegment(std::string_view path);
// Document order: segment by segment, each segment by its bytes.
int comparePaths(std::string_view a, std::string_view b);

// A field path: dot-separated non-empty names ("state.unrestricted"). Throws "invalid-argument".
void validateFieldPath(std::string_view fieldPath);
// The value at a field path, nullptr when some step is missing or not a map.
const Value* findField(const Map& data, std::string_view fieldPath);

// Checks document data: non-empty keys, no reserved "__x__" keys, maps at most 20 deep, timestamps
// within the years 1 to 9999. Throws "invalid-argument".
void validateDocumentData(const Map& data);

// The document after one write; `before` is the stored document (nothing when missing). Returns nothing
// for a delete. Throws "not-found" for an update of a missing document, "invalid-argument" for bad keys.
std::optional<Map> applyWrite(const std::optional<Map>& before, const DocumentWrite& write);

// Checks a query: field paths, "in" with a non-empty list, no range on null or NaN, a positive limit.
// Throws "invalid-argument".
void validateQuery(const QuerySpec& querySpec);
// Whether one document's data passes every filter. Ranges only match values of the same kind (a
// timestamp range never matches text); integers and reals compare by value.
bool matchesFilters(const QuerySpec& querySpec, const Map& data);
// The order a query's result takes: the explicit orderBy fields, or (without any) the first range
// field ascending; ties are broken by document path in the direction of the last order field.
std::vector<OrderBy> effectiveOrder(const QuerySpec& querySpec);
// Drops documents lacking an order field, sorts by the effective order and applies the limit.
void orderAndLimit(const QuerySpec& querySpec, std::vector<DocumentSnapshot>& docs);
// Whether `a` stands before `b` in a result sorted by `order` (the effective order; both documents have
// every order field): what orderAndLimit sorts by, for placing one document in a sorted result.
bool comesBefore(const std::vector<OrderBy>& order, const DocumentSnapshot& a, const DocumentSnapshot& b);
// Puts a document into a result sorted by `order` (without a limit), at its place.
void insertInOrder(const std::vector<OrderBy>& order, std::vector<DocumentSnapshot>& docs, DocumentSnapshot doc);

// What changed from one result of a query to the next: removals first, then additions and modifications in
// the new result's order, with their places in both (a document whose place moved among the unchanged
// ones counts as modified). orderChanged tells whether the paths' order differs.
std::vector<DocumentChange> diffSnapshots(const std::vector<DocumentSnapshot>& before,
                                          const std::vector<DocumentSnapshot>& after, bool& orderChanged);
// Every document of a first result, added at its place.
std::vector<DocumentChange> allAdded(const std::vector<DocumentSnapshot>& docs);

class SharedResult;

// Applies one write per document to a result sorted by `order` (without a limit): each change is Removed
// (doc: as it was), Added or Modified (doc: as it is now), with its oldIndex in the result. Gives the changes
// back, each with its newIndex. Only the written documents move.
std::vector<DocumentChange> applyChanges(const std::vector<OrderBy>& order, SharedResult& result,
                                         std::vector<DocumentChange> changes);
// Sorts changes as a whole re-run of the query reports them: removals first, then by newIndex.
void inReportOrder(std::vector<DocumentChange>& changes);

// A listener's result as it delivered it last, shared with the snapshots it delivered: edit() changes it in
// place once no snapshot holds it any more, and copies it first while one still does (a snapshot is never
// changed under its holder).
class SharedResult {
public:
    const QuerySnapshot::Documents& docs() const;
    void reset(QuerySnapshot::Documents docs);
    std::shared_ptr<const QuerySnapshot::Documents> share() const { return docs_; }
    // Where a document stands in the result, sorted by `order` (-1: not in it): found from its state in the
    // result, without reading through a busy day's result.
    int indexOf(const std::vector<OrderBy>& order, const std::string& path) const;

private:
    friend std::vector<DocumentChange> applyChanges(const std::vector<OrderBy>&, SharedResult&,
                                                    std::vector<DocumentChange>);
    QuerySnapshot::Documents& edit();

    std::shared_ptr<QuerySnapshot::Documents> docs_;
    std::unordered_map<std::string, DocumentSnapshot> byPath_;  // the documents of the result
};

}  // namespace cloud
