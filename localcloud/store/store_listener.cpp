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
    if (isQuery && querySpec.collectionGroup) return cloud::lastSegment(changedCollection) == collection;
    return changedCollection == collection;
}

bool StoreListener::inScope(const std::string& path) const {
    if (!isQuery) return path == docPath;
    return affectedBy(cloud::parentPath(path));
}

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
        if (!pendingAll_) pendingPaths_.insert(p);
        hit = true;
    }
    return hit;
}

void StoreListener::refresh(const GetOne& get, const RunQuery& query) {
    bool all = false;
    std::set<std::string> paths;
    {
        std::lock_guard lock(pendingMutex_);
        all = pendingAll_ || !delivered;
        pendingAll_ = false;
        paths.swap(pendingPaths_);
    }
    if (!isQuery) {
        if (all || paths.count(docPath)) deliverDocument(get(docPath));
        return;
    }
    if (all || querySpec.limit) {
        deliverQuery(query(querySpec));
        return;
    }
    if (!paths.empty()) deliverChangedDocuments(paths, get);
}

void StoreListener::deliverDocument(std::optional<cloud::Map> data) {
    if (delivered && lastDoc == data) return;
    delivered = true;
    lastDoc = data;
    if (active && onDoc) onDoc(cloud::DocumentSnapshot(docPath, std::move(data)));
}

void StoreListener::deliverQuery(std::vector<cloud::DocumentSnapshot> docs) {
    std::vector<cloud::DocumentChange> changes;
    if (delivered) {
        bool orderChanged = false;
        changes = cloud::diffSnapshots(lastDocs, docs, orderChanged);
        if (changes.empty() && !orderChanged) return;
    } else {
        for (const auto& d : docs) changes.push_back({cloud::ChangeType::Added, d});
    }
    delivered = true;
    lastDocs = docs;
    if (active && onQuery) onQuery(cloud::QuerySnapshot(std::move(docs), std::move(changes)));
}

void StoreListener::deliverChangedDocuments(const std::set<std::string>& paths, const GetOne& get) {
    const std::vector<cloud::OrderBy> order = cloud::effectiveOrder(querySpec);
    auto before = [&order](const cloud::DocumentSnapshot& a, const cloud::DocumentSnapshot& b) {
        return cloud::comesBefore(order, a, b);
    };
    // The result delivered last is sorted: the written documents leave it and go back in at their place,
    // the rest stay where they are (a busy day's result is not sorted again at every commit).
    std::vector<cloud::DocumentChange> changes;
    std::vector<cloud::DocumentSnapshot> placed;
    for (const auto& path : paths) {
        std::optional<cloud::Map> data = get(path);
        // In the result: it exists, passes the filters and has every field the result is ordered by.
        bool belongs = data && cloud::matchesFilters(querySpec, *data);
        for (std::size_t i = 0; belongs && i < order.size(); ++i)
            belongs = cloud::findField(*data, order[i].field) != nullptr;
        auto it = std::find_if(lastDocs.begin(), lastDocs.end(),
                               [&](const cloud::DocumentSnapshot& d) { return d.path() == path; });
        if (it == lastDocs.end()) {
            if (!belongs) continue;
            placed.emplace_back(path, std::move(data));
            changes.push_back({cloud::ChangeType::Added, placed.back()});
        } else if (!belongs) {
            changes.push_back({cloud::ChangeType::Removed, *it});
            lastDocs.erase(it);
        } else if (!(it->data() == *data)) {
            placed.emplace_back(path, std::move(data));
            changes.push_back({cloud::ChangeType::Modified, placed.back()});
            lastDocs.erase(it);
        }
    }
    if (changes.empty()) return;
    for (auto& d : placed) cloud::insertInOrder(order, lastDocs, std::move(d));
    // As a whole re-run reports them: removals first, then the rest in the result's order.
    auto position = [&](const cloud::DocumentChange& c) {
        return std::lower_bound(lastDocs.begin(), lastDocs.end(), c.doc, before) - lastDocs.begin();
    };
    std::stable_sort(
        changes.begin(), changes.end(), [&](const cloud::DocumentChange& a, const cloud::DocumentChange& b) {
            const bool ra = a.type == cloud::ChangeType::Removed, rb = b.type == cloud::ChangeType::Removed;
            if (ra != rb) return ra;
            if (ra) return false;
            return position(a) < position(b);
        });
    if (active && onQuery) onQuery(cloud::QuerySnapshot(lastDocs, std::move(changes)));
}

}  // namespace localcloud
