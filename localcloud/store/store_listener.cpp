/*
 * Tracks what one listener was last told and works out what to tell it after a commit. noteChanges
 * records the affected paths, or that everything must be reread; refresh takes that record, reads
 * through the functions it is given and passes the result to a deliver method, which calls back
 * only when something differs. The mutex covers just the pending record, not the last result, so
 * two refresh calls on one listener must not overlap.
 */
#include "localcloud/store/store_listener.h"

#include "cloud/document_rules.h"

#include <algorithm>

namespace localcloud {

std::shared_ptr<StoreListener> StoreListener::forDocument(const std::string& path, cloud::DocumentListener onNext,
                                                          cloud::ErrorListener onError) {
    auto l = std::make_shared<StoreListener>();
    l->docPath = path;
    l->onDoc = std::move(onNext);
    l->onError = std::move(onError);
    // An invalid path does not throw here; the listener is still returned, with its collection
    // left unset.
    try {
        cloud::validatePath(path, true);
        l->collection = cloud::parentPath(path);
    } catch (const cloud::Exception&) {}
    return l;
}

std::shared_ptr<StoreListener> StoreListener::forQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                                       cloud::ErrorListener onError) {
    auto l = std::make_shared<StoreListener>();
    l->isQuery = true;
    l->querySpec = querySpec;
    l->collection = querySpec.collectionPath;
    l->onQuery = std::move(onNext);
    l->onError = std::move(onError);
    return l;
}

bool StoreListener::affectedBy(const std::string& changedCollection) const {
    // A group query compares only the last segment: a change in "shops/1/orders" affects the group
    // "orders".
    if (isQuery && querySpec.collectionGroup) return cloud::lastSegment(changedCollection) == collection;
    return changedCollection == collection;
}

bool StoreListener::inScope(const std::string& path) const {
    if (!isQuery) return path == docPath;
    return affectedBy(cloud::parentPath(path));
}

// Returns whether the listener needs a refresh. When only collections are known, a document
// listener is hit by any change in its collection, and deliverDocument drops the call if its own
// document is the same.
bool StoreListener::noteChanges(const StoreChanges& changes) {
    if (!changes.pathsKnown) {
        const bool hit = std::any_of(changes.collections.begin(), changes.collections.end(),
                                     [this](const std::string& c) { return affectedBy(c); });
        if (hit) {
            std::lock_guard lock(pendingMutex_);
            pendingAll_ = true;
        }
        return hit;
    }
    bool hit = false;
    for (const auto& p : changes.paths) {
        if (!inScope(p)) continue;
        std::lock_guard lock(pendingMutex_);
        // Once everything is to be reread, single paths add nothing, but the change still counts
        // as a hit.
        if (!pendingAll_) pendingPaths_.insert(p);
        hit = true;
    }
    return hit;
}

void StoreListener::refresh(const GetOne& get, const RunQuery& query) {
    bool all = false;
    std::set<std::string> paths;
    {
        // The record is emptied before the reads, so a change noted while they run is kept for the
        // next refresh. Until something has been delivered, everything is read.
        std::lock_guard lock(pendingMutex_);
        all = pendingAll_ || !delivered;
        pendingAll_ = false;
        paths.swap(pendingPaths_);
    }
    if (!isQuery) {
        if (all || paths.count(docPath)) deliverDocument(get(docPath));
        return;
    }
    // A limited result cannot be patched from the written paths: with a limit of 10, deleting one
    // document brings in the eleventh, which only the query can find.
    if (all || querySpec.limit) {
        deliverQuery(query(querySpec));
        return;
    }
    if (!paths.empty()) deliverChangedDocuments(paths, get);
}

void StoreListener::deliverDocument(std::optional<cloud::Map> data) {
    // Without the check on delivered, a document missing from the start would equal the empty
    // lastDoc and the listener would never get its first call.
    if (delivered && lastDoc == data) return;
    delivered = true;
    lastDoc = data;
    if (active && onDoc) onDoc(cloud::DocumentSnapshot(docPath, std::move(data)));
}

void StoreListener::deliverQuery(std::vector<cloud::DocumentSnapshot> docs) {
    std::vector<cloud::DocumentChange> changes;
    // The first result is reported even when it is empty. Later ones are dropped only if no
    // document changed and the order is the same.
    if (delivered) {
        bool orderChanged = false;
        changes = cloud::diffSnapshots(lastDocs.docs(), docs, orderChanged);
        if (changes.empty() && !orderChanged) return;
    } else {
        changes = cloud::allAdded(docs);
    }
    // The stored result moves on even if the listener is no longer active; only the callback is
    // skipped.
    delivered = true;
    lastDocs.reset(std::move(docs));
    if (active && onQuery) onQuery(cloud::QuerySnapshot(lastDocs.share(), std::move(changes)));
}

// Patches the last result instead of running the query again. refresh comes here only after a
// first delivery and for a query without a limit.
void StoreListener::deliverChangedDocuments(const std::set<std::string>& paths, const GetOne& get) {
    const std::vector<cloud::OrderBy> order = cloud::effectiveOrder(querySpec);
    // The result delivered last is sorted: the written documents leave it and go back in at their place,
    // the rest stay where they are (a busy day's result is neither sorted nor copied again at every commit).
    std::vector<cloud::DocumentChange> changes;
    const auto& docs = lastDocs.docs();
    for (const auto& path : paths) {
        std::optional<cloud::Map> data = get(path);
        // In the result: it exists, passes the filters and has every field the result is ordered by.
        bool belongs = data && cloud::matchesFilters(querySpec, *data);
        for (std::size_t i = 0; belongs && i < order.size(); ++i)
            belongs = cloud::findField(*data, order[i].field) != nullptr;
        // The position in the result delivered last, negative when absent. lastDocs is not altered
        // inside the loop, so every position refers to the same list. A document that was absent
        // and still does not belong is skipped.
        const int at = lastDocs.indexOf(order, path);
        if (at < 0) {
            if (belongs) changes.push_back({cloud::ChangeType::Added, {path, std::move(data)}, -1, -1});
            continue;
        }
        const cloud::DocumentSnapshot& was = docs[static_cast<std::size_t>(at)];
        if (!belongs) {
            changes.push_back({cloud::ChangeType::Removed, was, at, -1});
        } else if (!(was.data() == *data)) {
            changes.push_back({cloud::ChangeType::Modified, {path, std::move(data)}, at, -1});
        }
    }
    if (changes.empty()) return;
    // Applied in one go after the loop, and before lastDocs is shared with the snapshot, so that
    // the documents and the changes reported agree.
    changes = cloud::applyChanges(order, lastDocs, std::move(changes));
    cloud::inReportOrder(changes);
    if (active && onQuery) onQuery(cloud::QuerySnapshot(lastDocs.share(), std::move(changes)));
}

}  // namespace localcloud
