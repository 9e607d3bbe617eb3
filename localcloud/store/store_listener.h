#pragma once
// One live listener of a document store (SQLite or PostgreSQL): what it watches, whom it calls, and what it
// delivered last, so that a refresh delivers only when the document or the query's result changed. The
// store decides when to refresh (its own change notices) and reads the data; this decides what to deliver.
//
//   auto l = StoreListener::forDocument(path, onNext, onError);
//   ... on the receiver's thread, after a change:  l->deliverDocument(store.get(l->docPath));

#include "cloud/document_backend.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localcloud {

struct StoreListener {
    std::uint64_t id = 0;
    bool isQuery = false;
    std::string docPath;
    std::string collection;  // the document's collection, the query's collection, or the group id
    cloud::QuerySpec querySpec;
    cloud::DocumentListener onDoc;
    cloud::QueryListener onQuery;
    cloud::ErrorListener onError;
    QPointer<QObject> receiver;  // deliveries run on its thread's event loop
    std::atomic<bool> active{true};
    std::atomic<bool> queued{false};
    // Touched only on the receiver's thread.
    bool delivered = false;
    std::optional<cloud::Map> lastDoc;
    std::vector<cloud::DocumentSnapshot> lastDocs;

    // The collection is left empty for a path that is not a document's: the first refresh reports it.
    static std::shared_ptr<StoreListener> forDocument(const std::string& path, cloud::DocumentListener onNext,
                                                      cloud::ErrorListener onError);
    static std::shared_ptr<StoreListener> forQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                                   cloud::ErrorListener onError);

    bool affectedBy(const std::string& changedCollection) const;

    // The document's data now; delivered unless it is what was delivered last.
    void deliverDocument(std::optional<cloud::Map> data);
    // The query's result now; delivered with its changes (all "added" the first time) unless neither the
    // documents nor their order changed.
    void deliverQuery(std::vector<cloud::DocumentSnapshot> docs);
};

}  // namespace localcloud
