#include "localcloud/store/store_listener.h"

#include "cloud/document_rules.h"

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
    } catch (const cloud::Exception&) {
    }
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

}  // namespace localcloud
