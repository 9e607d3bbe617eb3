#pragma once
// The document database client. Documents live at slash-separated paths of alternating collection and
// document ids ("branches/suc-centro/printers/p1"). The client talks to a DocumentBackend (the local
// cloud's SQLite store is the one we ship); the application only ever sees the types below.
//
//   auto& db = cloud::Firestore::instance();
//   cloud::DocumentSnapshot snap = co_await db.doc("branches/suc-centro").get();
//   auto reg = db.collection("orders").where("branchId", cloud::Op::Eq, "suc-centro")
//                  .onSnapshot([](const cloud::QuerySnapshot& s) { ... }, [](const cloud::Exception& e) { ... });
//
// Every failure is a cloud::Exception with a platform error code ("not-found", "permission-denied",
// "aborted", "deadline-exceeded", "invalid-argument", "unavailable", "internal", ...).

#include "cloud/value.h"

// moc cannot parse the coroutine headers; it only needs to skip these declarations.
#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cloud {

// A failure of a cloud call. what() is "[<plugin>/<code>] <message>", the text the platform gives.
class Exception : public std::runtime_error {
public:
    Exception(std::string code, std::string message, std::string plugin = "cloud_firestore");
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const std::string& plugin() const { return plugin_; }

private:
    std::string code_, message_, plugin_;
};

class Firestore;
class DocumentBackend;
class WorkerThread;
struct DocumentWrite;

enum class Op { Eq, In, Lt, Le, Gt, Ge };

struct Filter {
    std::string field;  // a field path, dots for nested maps ("state.unrestricted")
    Op op;
    Value value;  // for Op::In, a List
};

struct OrderBy {
    std::string field;
    bool descending = false;
};

// A query as data: the collection (or collection group) plus filters, order and limit.
struct QuerySpec {
    std::string collectionPath;  // "orders", "branches/b1/printers"; for a group query, the group id
    bool collectionGroup = false;
    std::vector<Filter> filters;
    std::vector<OrderBy> orderBy;
    std::optional<int> limit;
};

class DocumentSnapshot {
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(std::string path, std::optional<Map> data)
        : path_(std::move(path)), data_(data ? std::make_shared<const Map>(std::move(*data)) : nullptr) {}
    // A document whose data others share (a store's decoded copy): never copied, never changed.
    DocumentSnapshot(std::string path, std::shared_ptr<const Map> data)
        : path_(std::move(path)), data_(std::move(data)) {}
    const std::string& path() const { return path_; }
    std::string id() const;
    bool exists() const { return data_ != nullptr; }
    // The document's fields; empty when it does not exist.
    const Map& data() const;
    // One field (dotted paths reach into maps); null when absent.
    const Value& get(std::string_view fieldPath) const;

private:
    std::string path_;
    std::shared_ptr<const Map> data_;  // shared: snapshots and their changes are copied freely
};

enum class ChangeType { Added, Modified, Removed };

struct DocumentChange {
    ChangeType type;
    DocumentSnapshot doc;
    // Where the document stood in the listener's previous snapshot and where it stands in this one (-1: not
    // there). Both count whole results, not results after the earlier changes: see followChanges.
    int oldIndex = -1;
    int newIndex = -1;
};

// A query's result at one moment. The documents are shared read-only: a listener's next snapshot is made
// from its last one by what changed, so handing a snapshot on (to other threads, to many holders) never
// copies the result, and an unchanged document is the same object in every snapshot.
class QuerySnapshot {
public:
    using Documents = std::vector<DocumentSnapshot>;

    QuerySnapshot() = default;
    QuerySnapshot(Documents docs, std::vector<DocumentChange> changes = {})
        : docs_(std::make_shared<const Documents>(std::move(docs))), changes_(std::move(changes)) {}
    // A result others share (a listener's, which it changes only once no snapshot holds it).
    QuerySnapshot(std::shared_ptr<const Documents> docs, std::vector<DocumentChange> changes)
        : docs_(std::move(docs)), changes_(std::move(changes)) {}
    const Documents& docs() const { return docs_ ? *docs_ : noDocuments(); }
    // The result itself, to keep beyond the snapshot without copying it.
    const std::shared_ptr<const Documents>& sharedDocs() const { return docs_; }
    // What changed since the listener's previous snapshot (all Added on the first one): removals first,
    // then the rest in this result's order.
    const std::vector<DocumentChange>& docChanges() const { return changes_; }
    std::size_t size() const { return docs().size(); }
    bool empty() const { return docs().empty(); }

private:
    static const Documents& noDocuments();
    std::shared_ptr<const Documents> docs_;
    std::vector<DocumentChange> changes_;
};

// Brings `items`, one per document of a listener's previous snapshot and in its order, to `snapshot`'s
// order at the cost of its changes: every changed document leaves at its oldIndex (highest first), then
// comes back at its newIndex (lowest first) as make(change). False (the items in between states) when the
// changes do not fit the items: the caller builds them again from snapshot.docs().
template <class T, class Make>
bool followChanges(std::vector<T>& items, const QuerySnapshot& snapshot, Make&& make) {
    const auto& changes = snapshot.docChanges();
    std::vector<int> leaving;
    std::vector<const DocumentChange*> coming;
    for (const auto& c : changes) {
        if (c.oldIndex >= 0) leaving.push_back(c.oldIndex);
        if (c.newIndex >= 0) coming.push_back(&c);
    }
    std::sort(leaving.begin(), leaving.end(), std::greater<>());
    for (int i : leaving) {
        if (static_cast<std::size_t>(i) >= items.size()) return false;
        items.erase(items.begin() + i);
    }
    std::stable_sort(coming.begin(), coming.end(),
                     [](const DocumentChange* a, const DocumentChange* b) { return a->newIndex < b->newIndex; });
    for (const DocumentChange* c : coming) {
        if (static_cast<std::size_t>(c->newIndex) > items.size()) return false;
        items.insert(items.begin() + c->newIndex, make(*c));
    }
    return items.size() == snapshot.size();
}

// A live listener. Destroying it (or remove()) stops deliveries; no callback runs after that.
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::function<void()> remover) : remover_(std::move(remover)) {}
    ListenerRegistration(ListenerRegistration&& o) noexcept : remover_(std::exchange(o.remover_, nullptr)) {}
    ListenerRegistration& operator=(ListenerRegistration&& o) noexcept {
        if (this != &o) {
            remove();
            remover_ = std::exchange(o.remover_, nullptr);
        }
        return *this;
    }
    ListenerRegistration(const ListenerRegistration&) = delete;
    ListenerRegistration& operator=(const ListenerRegistration&) = delete;
    ~ListenerRegistration() { remove(); }
    void remove() {
        if (auto r = std::exchange(remover_, nullptr)) r();
    }
    bool active() const { return static_cast<bool>(remover_); }

private:
    std::function<void()> remover_;
};

using DocumentListener = std::function<void(const DocumentSnapshot&)>;
using QueryListener = std::function<void(const QuerySnapshot&)>;
using ErrorListener = std::function<void(const Exception&)>;

class Query {
public:
    Query(Firestore* db, QuerySpec querySpec) : db_(db), spec_(std::move(querySpec)) {}
    Query where(std::string field, Op op, Value value) const;
    Query whereIn(std::string field, List values) const {
        return where(std::move(field), Op::In, Value(std::move(values)));
    }
    Query orderBy(std::string field, bool descending = false) const;
    Query limit(int n) const;

    QCoro::Task<QuerySnapshot> get() const;
    // Callbacks arrive on the event loop of the thread that registered.
    ListenerRegistration onSnapshot(QueryListener onNext, ErrorListener onError = nullptr) const;

    const QuerySpec& querySpec() const { return spec_; }

protected:
    Firestore* db_;
    QuerySpec spec_;
};

class DocumentReference;

class CollectionReference : public Query {
public:
    CollectionReference(Firestore* db, std::string path);
    const std::string& path() const { return spec_.collectionPath; }
    std::string id() const;
    DocumentReference doc(const std::string& id) const;
    DocumentReference doc() const;  // a new document with a random 20-character id
    QCoro::Task<DocumentReference> add(Map data) const;
};

struct SetOptions {
    bool merge = false;
};

class DocumentReference {
public:
    DocumentReference() = default;  // an empty reference (a task's result before it is set)
    DocumentReference(Firestore* db, std::string path);
    const std::string& path() const { return path_; }
    std::string id() const;
    CollectionReference parent() const;
    CollectionReference collection(const std::string& id) const;

    QCoro::Task<DocumentSnapshot> get() const;
    QCoro::Task<void> set(Map data, SetOptions options = {}) const;
    // Fails with "not-found" when the document does not exist. Dotted keys update nested fields.
    QCoro::Task<void> update(Map fields) const;
    QCoro::Task<void> remove() const;  // "delete"
    ListenerRegistration onSnapshot(DocumentListener onNext, ErrorListener onError = nullptr) const;

    Firestore* firestore() const { return db_; }

private:
    Firestore* db_ = nullptr;
    std::string path_;
};

// Reads then writes, atomically. Reads must come before writes; the whole function is run again when
// another writer got in first (up to maxAttempts), and fails with "deadline-exceeded" past the time-out.
class Transaction {
public:
    virtual ~Transaction() = default;
    virtual DocumentSnapshot get(const DocumentReference& ref) = 0;
    virtual void set(const DocumentReference& ref, Map data, SetOptions options = {}) = 0;
    virtual void update(const DocumentReference& ref, Map fields) = 0;
    virtual void remove(const DocumentReference& ref) = 0;
};

struct TransactionOptions {
    int maxAttempts = 5;
    std::chrono::milliseconds timeout{30000};
    // How long the first attempt waits for a store another writer holds; each further attempt waits
    // twice as long as the one before (bounded by what is left of the time-out).
    std::chrono::milliseconds attemptWait{100};
};

class Firestore {
public:
    explicit Firestore(std::shared_ptr<DocumentBackend> backend);
    ~Firestore();

    // The instance the cloud app start-up made (cloud::App). Throws "failed-precondition" before that.
    static Firestore& instance();
    static void setInstance(Firestore* db);

    CollectionReference collection(const std::string& path);
    DocumentReference doc(const std::string& path);
    Query collectionGroup(const std::string& collectionId);

    // `fn` runs inside the store's transaction, on the store's worker thread (a transaction may wait
    // seconds for another writer: the caller's event loop keeps running meanwhile); its result is the
    // task's result, and the awaiting code resumes on its own thread. `fn` must only use the transaction
    // and what it captured, never views or state holders.
    QCoro::Task<Value> runTransaction(std::function<Value(Transaction&)> fn, TransactionOptions options = {});

    // Local cache controls the start-up calls; the local store has no cache, so they only record the wish.
    QCoro::Task<void> clearPersistence();
    void setPersistenceEnabled(bool enabled) { persistenceEnabled_ = enabled; }
    bool persistenceEnabled() const { return persistenceEnabled_; }

    DocumentBackend& backend() { return *backend_; }

private:
    friend class DocumentReference;
    friend class Query;
    // Writes run on the worker thread too: a write waits for another writer as a transaction does.
    QCoro::Task<void> commitWrites(std::vector<DocumentWrite> writes);
    // Reads run on the caller's thread, except on a backend that waits on the network: there on a
    // worker of their own (not behind a transaction's retries), resuming on the caller's thread.
    QCoro::Task<std::optional<Map>> readDocument(std::string path);
    QCoro::Task<std::vector<DocumentSnapshot>> runQuery(QuerySpec querySpec);

    std::shared_ptr<DocumentBackend> backend_;
    std::unique_ptr<WorkerThread> worker_;
    std::unique_ptr<WorkerThread> readWorker_;  // only for a backend that waits on the network
    bool persistenceEnabled_ = true;
};

// Checks a document or collection path: non-empty segments, no "." or "..", ids without "/".
// Throws Exception("invalid-argument") otherwise. wantDocument: an even number of segments.
void validatePath(const std::string& path, bool wantDocument);

}  // namespace cloud
