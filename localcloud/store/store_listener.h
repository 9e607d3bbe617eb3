#pragma once
// One live listener of a document store (SQLite or PostgreSQL): what it watches, whom it calls, and what it
// delivered last, so that a refresh delivers only when the document or the query's result changed. The
// store decides when to refresh (its own change notices) and reads the data; this decides what to read
// and what to deliver.
//
// A store that knows which documents a commit wrote passes their paths (noteChanges); the next refresh
// then re-reads only those documents and applies them to the result it delivered last, instead of running
// the query again. A change whose documents are unknown (another process's commit without a list) runs the
// query again.
//
//   auto l = StoreListener::forDocument(path, onNext, onError);
//   store thread:  l->noteChanges(&paths);                 then queue a refresh on the receiver's thread
//   receiver:      l->refresh(getOne, runQuery);

#include "cloud/document_backend.h"
#include "cloud/document_rules.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace localcloud {

// What one commit (or one look at another process's commits) changed.
struct StoreChanges {
    std::set<std::string> collections;
    std::set<std::string> paths;  // the documents written, when pathsKnown
    bool pathsKnown = true;
};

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
    cloud::SharedResult lastDocs;  // shared with the snapshots delivered

    // The collection is left empty for a path that is not a document's: the first refresh reports it.
    static std::shared_ptr<StoreListener> forDocument(const std::string& path, cloud::DocumentListener onNext,
                                                      cloud::ErrorListener onError);
    static std::shared_ptr<StoreListener> forQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                                   cloud::ErrorListener onError);

    bool affectedBy(const std::string& changedCollection) const;
    // Whether a change touches this listener; when it does, its documents are kept for the next refresh
    // (any thread).
    bool noteChanges(const StoreChanges& changes);

    // Reads what the pending changes call for and delivers (receiver's thread): the document again, the
    // changed documents of a query's result, or the whole query when the changes are not known by document
    // (or the query has a limit, which a removal may fill from outside the result).
    using GetOne = std::function<std::optional<cloud::Map>(const std::string& path)>;
    using RunQuery = std::function<std::vector<cloud::DocumentSnapshot>(const cloud::QuerySpec&)>;
    void refresh(const GetOne& get, const RunQuery& query);

    // The document's data now; delivered unless it is what was delivered last.
    void deliverDocument(std::optional<cloud::Map> data);
    // The query's result now; delivered with its changes (all "added" the first time) unless neither the
    // documents nor their order changed.
    void deliverQuery(std::vector<cloud::DocumentSnapshot> docs);

private:
    bool inScope(const std::string& path) const;
    // Applies the current state of `paths` to the result delivered last and delivers what changed.
    void deliverChangedDocuments(const std::set<std::string>& paths, const GetOne& get);

    std::mutex pendingMutex_;
    bool pendingAll_ = true;  // the first refresh reads everything
    std::set<std::string> pendingPaths_;
};

}  // namespace localcloud
