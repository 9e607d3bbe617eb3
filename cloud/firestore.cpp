/*
 * Builds references and queries, checking their parts as they are put together, and carries reads,
 * writes and transactions to the DocumentBackend as coroutines. Writes and transactions share one
 * worker thread. Reads run on the caller's thread, or on a second worker if the backend waits on
 * the network, so that they do not queue behind writes. Listeners register straight from the
 * calling thread, since their callbacks return to that thread's event loop. References and queries
 * hold a plain pointer to the Firestore, which must outlive their use.
 */
#include "cloud/firestore.h"

#include "cloud/document_backend.h"
#include "cloud/document_rules.h"
#include "cloud/worker_thread.h"

#include <QRandomGenerator>

#include <atomic>

namespace cloud {

// ---- Exception ------------------------------------------------------------------------------

Exception::Exception(std::string code, std::string message, std::string plugin)
    : std::runtime_error("[" + plugin + "/" + code + "] " + message),
      code_(std::move(code)),
      message_(std::move(message)),
      plugin_(std::move(plugin)) {}

// ---- paths ----------------------------------------------------------------------------------

void validatePath(const std::string& path, bool wantDocument) {
    const char* what = wantDocument ? "document" : "collection";
    if (path.empty()) throw Exception("invalid-argument", std::string("Invalid ") + what + " path: empty");
    const auto segments = splitPath(path);
    for (const auto& s : segments) {
        // splitPath keeps empty segments, so a leading, trailing or doubled slash ends up here.
        if (s.empty())
            throw Exception("invalid-argument",
                            std::string("Invalid ") + what + " path \"" + path + "\": empty segment");
        if (s == "." || s == "..")
            throw Exception("invalid-argument", std::string("Invalid ") + what + " path \"" + path + "\": \"" +
                                                    std::string(s) + "\" is not an id");
        // The size is in bytes, not characters; an id of exactly 1500 bytes still passes.
        if (s.size() > 1500)
            throw Exception("invalid-argument", std::string("Invalid ") + what + " path \"" + path + "\": id too long");
        if (s.size() >= 4 && s.substr(0, 2) == "__" && s.substr(s.size() - 2) == "__")
            throw Exception("invalid-argument", std::string("Invalid ") + what + " path \"" + path + "\": reserved id");
    }
    // Collections and documents alternate along a path: "branches" has one segment and names a
    // collection, "branches/b1" has two and names a document.
    const bool isDocument = segments.size() % 2 == 0;
    if (isDocument != wantDocument)
        throw Exception("invalid-argument", std::string("Invalid ") + what + " path \"" + path + "\": it has " +
                                                std::to_string(segments.size()) + " segments");
}

static void validateId(const std::string& id, const char* what) {
    // A slash would add segments unnoticed: the id "x/y/z" under "branches" gives four, a valid
    // document path to somewhere else. Other bad ids are caught by validatePath when the reference
    // is built.
    if (id.find('/') != std::string::npos)
        throw Exception("invalid-argument", std::string("Invalid ") + what + " id \"" + id + "\": it contains \"/\"");
}

// ---- DocumentSnapshot -----------------------------------------------------------------------

std::string DocumentSnapshot::id() const { return lastSegment(path_); }

// A missing document reads as an empty map, shared by all such snapshots.
const Map& DocumentSnapshot::data() const {
    static const Map empty;
    return data_ ? *data_ : empty;
}

// A missing document, a missing field and a stored null all read as null here.
const Value& DocumentSnapshot::get(std::string_view fieldPath) const {
    if (!data_) return Value::null();
    const Value* v = findField(*data_, fieldPath);
    return v ? *v : Value::null();
}

const QuerySnapshot::Documents& QuerySnapshot::noDocuments() {
    static const Documents none;
    return none;
}

// ---- Query ----------------------------------------------------------------------------------

Query Query::where(std::string field, Op op, Value value) const {
    // Works on a copy, so the query it is called on stays as it was and can be the base of several
    // others.
    QuerySpec querySpec = spec_;
    querySpec.filters.push_back(Filter{std::move(field), op, std::move(value)});
    // Only the new filter is checked, as the earlier ones passed when they were added. It is read
    // back from the list because the arguments have been moved from.
    QuerySpec check;
    check.filters = {querySpec.filters.back()};
    validateQuery(check);
    return Query(db_, std::move(querySpec));
}

Query Query::orderBy(std::string field, bool descending) const {
    validateFieldPath(field);
    QuerySpec querySpec = spec_;
    // Each further call appends a field that decides among documents equal in the earlier ones.
    querySpec.orderBy.push_back(OrderBy{std::move(field), descending});
    return Query(db_, std::move(querySpec));
}

Query Query::limit(int n) const {
    if (n <= 0) throw Exception("invalid-argument", "Invalid query: limit must be positive");
    QuerySpec querySpec = spec_;
    // Replaces a limit set earlier; the two do not combine.
    querySpec.limit = n;
    return Query(db_, std::move(querySpec));
}

QCoro::Task<QuerySnapshot> Query::get() const {
    auto docs = co_await db_->runQuery(spec_);
    // A single read has no earlier result to compare with, so every document counts as added at
    // its place. The list is built before `docs` is moved into the snapshot.
    std::vector<DocumentChange> changes;
    changes.reserve(docs.size());
    for (std::size_t i = 0; i < docs.size(); ++i)
        changes.push_back(DocumentChange{ChangeType::Added, docs[i], -1, static_cast<int>(i)});
    co_return QuerySnapshot(std::move(docs), std::move(changes));
}

ListenerRegistration Query::onSnapshot(QueryListener onNext, ErrorListener onError) const {
    return db_->backend().listenQuery(spec_, std::move(onNext), std::move(onError));
}

// ---- CollectionReference ------------------------------------------------------------------------

static QuerySpec collectionSpec(std::string path) {
    // Has to run before the path is moved into the spec.
    validatePath(path, false);
    QuerySpec querySpec;
    querySpec.collectionPath = std::move(path);
    return querySpec;
}

CollectionReference::CollectionReference(Firestore* db, std::string path)
    : Query(db, collectionSpec(std::move(path))) {}

std::string CollectionReference::id() const { return lastSegment(path()); }

DocumentReference CollectionReference::doc(const std::string& id) const {
    validateId(id, "document");
    return DocumentReference(db_, path() + "/" + id);
}

// Makes the id locally without asking the store. Twenty characters out of 62 give about 7e35 ids,
// so a clash is not checked for.
DocumentReference CollectionReference::doc() const {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(20, 'x');
    auto* rng = QRandomGenerator::system();
    // bounded(62) yields 0 to 61, which leaves out the terminating zero of the alphabet array.
    for (auto& c : id) c = kAlphabet[rng->bounded(62)];
    return DocumentReference(db_, path() + "/" + id);
}

QCoro::Task<DocumentReference> CollectionReference::add(Map data) const {
    DocumentReference ref = doc();
    // The reference is handed out only after the write succeeded; a failure reaches the caller
    // instead.
    co_await ref.set(std::move(data));
    co_return ref;
}

// ---- DocumentReference --------------------------------------------------------------------------

DocumentReference::DocumentReference(Firestore* db, std::string path) : db_(db), path_(std::move(path)) {
    validatePath(path_, true);
}

std::string DocumentReference::id() const { return lastSegment(path_); }

// A checked document path has at least two segments, so its parent is never empty.
CollectionReference DocumentReference::parent() const { return CollectionReference(db_, parentPath(path_)); }

CollectionReference DocumentReference::collection(const std::string& id) const {
    validateId(id, "collection");
    return CollectionReference(db_, path_ + "/" + id);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get() const {
    std::string path = path_;
    auto data = co_await db_->readDocument(path);
    co_return DocumentSnapshot(std::move(path), std::move(data));
}

// The writes below copy what they need before suspending: a reference used without awaiting its write
// may be gone when the write completes.
QCoro::Task<void> DocumentReference::set(Map data, SetOptions options) const {
    Firestore* db = db_;
    std::vector<DocumentWrite> writes;
    writes.push_back(
        DocumentWrite{options.merge ? DocumentWrite::Kind::Merge : DocumentWrite::Kind::Set, path_, std::move(data)});
    QCoro::Task<void> done = db->commitWrites(std::move(writes));
    co_await done;
}

QCoro::Task<void> DocumentReference::update(Map fields) const {
    Firestore* db = db_;
    std::vector<DocumentWrite> writes;
    writes.push_back(DocumentWrite{DocumentWrite::Kind::Update, path_, std::move(fields)});
    QCoro::Task<void> done = db->commitWrites(std::move(writes));
    co_await done;
}

QCoro::Task<void> DocumentReference::remove() const {
    Firestore* db = db_;
    std::vector<DocumentWrite> writes;
    writes.push_back(DocumentWrite{DocumentWrite::Kind::Delete, path_, {}});
    QCoro::Task<void> done = db->commitWrites(std::move(writes));
    co_await done;
}

ListenerRegistration DocumentReference::onSnapshot(DocumentListener onNext, ErrorListener onError) const {
    return db_->backend().listenDocument(path_, std::move(onNext), std::move(onError));
}

// ---- Transaction --------------------------------------------------------------------------------

namespace {

// Reads go straight to the backend's reader while writes are only collected, so nothing is written
// until the body has returned. A body that throws loses its collected writes.
class BufferedTransaction : public Transaction {
public:
    explicit BufferedTransaction(TransactionReader& reader) : reader_(reader) {}

    DocumentSnapshot get(const DocumentReference& ref) override {
        // A read after a write would show the stored document without the buffered write, so it is
        // refused.
        if (!writes_.empty())
            throw Exception("invalid-argument", "Every read of a transaction must come before its writes");
        return DocumentSnapshot(ref.path(), reader_.get(ref.path()));
    }
    void set(const DocumentReference& ref, Map data, SetOptions options) override {
        writes_.push_back(DocumentWrite{options.merge ? DocumentWrite::Kind::Merge : DocumentWrite::Kind::Set,
                                        ref.path(), std::move(data)});
    }
    void update(const DocumentReference& ref, Map fields) override {
        writes_.push_back(DocumentWrite{DocumentWrite::Kind::Update, ref.path(), std::move(fields)});
    }
    void remove(const DocumentReference& ref) override {
        writes_.push_back(DocumentWrite{DocumentWrite::Kind::Delete, ref.path(), {}});
    }
    // Empties the transaction, so it is called once, after the body is done.
    std::vector<DocumentWrite> takeWrites() { return std::move(writes_); }

private:
    // Borrowed from the backend for one run of the body; the transaction must not be kept beyond
    // it.
    TransactionReader& reader_;
    std::vector<DocumentWrite> writes_;
};

// Atomic because instance() may be called on one thread while another sets or clears the pointer.
std::atomic<Firestore*> g_instance{nullptr};

}  // namespace

// ---- Firestore ----------------------------------------------------------------------------------

Firestore::Firestore(std::shared_ptr<DocumentBackend> backend)
    : backend_(std::move(backend)), worker_(std::make_unique<WorkerThread>(QStringLiteral("corvane-store"))) {
    // Its absence is also the sign by which readDocument and runQuery read in place.
    if (backend_->waitsOnNetwork()) readWorker_ = std::make_unique<WorkerThread>(QStringLiteral("corvane-store-reads"));
}

Firestore::~Firestore() {
    Firestore* self = this;
    // Clears the global pointer only if it still names this object, so a database set afterwards
    // stays. The local copy is needed because a failed exchange writes the current pointer into
    // it.
    g_instance.compare_exchange_strong(self, nullptr);
    worker_.reset();  // lets queued writes finish before the backend may go
    readWorker_.reset();
}

Firestore& Firestore::instance() {
    Firestore* db = g_instance.load();
    if (!db) throw Exception("failed-precondition", "The document database has not been started");
    return *db;
}

// Takes no ownership. After a null, instance() throws until another database is set.
void Firestore::setInstance(Firestore* db) { g_instance.store(db); }

CollectionReference Firestore::collection(const std::string& path) { return CollectionReference(this, path); }

DocumentReference Firestore::doc(const std::string& path) { return DocumentReference(this, path); }

Query Firestore::collectionGroup(const std::string& collectionId) {
    // A group is named by one collection id wherever it occurs, so a path with slashes is refused.
    if (collectionId.empty() || collectionId.find('/') != std::string::npos)
        throw Exception("invalid-argument", "Invalid collection group id \"" + collectionId + "\"");
    QuerySpec querySpec;
    // Holds the bare id in this case; collectionGroup tells the backend not to read it as a full
    // path.
    querySpec.collectionPath = collectionId;
    querySpec.collectionGroup = true;
    return Query(this, std::move(querySpec));
}

QCoro::Task<Value> Firestore::runTransaction(std::function<Value(Transaction&)> fn, TransactionOptions options) {
    if (options.maxAttempts < 1) throw Exception("invalid-argument", "maxAttempts must be at least 1");
    Value result;
    std::shared_ptr<DocumentBackend> backend = backend_;
    // The references point into this coroutine's frame, which waits at the co_await below until
    // the job has run. The backend is held by its own shared pointer.
    std::function<void()> job = [&result, &fn, &options, backend] {
        backend->runTransaction(
            [&](TransactionReader& reader) {
                // A fresh transaction for each run of the body, so that a repeated run does not
                // carry over earlier writes. `fn` runs on the worker thread, not on the caller's.
                BufferedTransaction tx(reader);
                result = fn(tx);
                return tx.takeWrites();
            },
            options);
    };
    QCoro::Task<void> done = worker_->run(std::move(job));
    co_await done;
    co_return result;
}

QCoro::Task<void> Firestore::commitWrites(std::vector<DocumentWrite> writes) {
    std::shared_ptr<DocumentBackend> backend = backend_;
    // `writes` is a by-value parameter and so lives in this frame while the job uses it, even if
    // the reference that started the write is gone.
    std::function<void()> job = [&writes, backend] { backend->commit(writes); };
    QCoro::Task<void> done = worker_->run(std::move(job));
    co_await done;
}

QCoro::Task<std::optional<Map>> Firestore::readDocument(std::string path) {
    std::shared_ptr<DocumentBackend> backend = backend_;
    // Without a read worker the backend answers on the caller's thread and the coroutine never
    // suspends.
    if (!readWorker_) co_return backend->get(path);
    std::optional<Map> data;
    // The worker fills `data`, and it is read only after the co_await, when the job is over.
    std::function<void()> job = [&data, &path, backend] { data = backend->get(path); };
    QCoro::Task<void> done = readWorker_->run(std::move(job));
    co_await done;
    co_return data;
}

QCoro::Task<std::vector<DocumentSnapshot>> Firestore::runQuery(QuerySpec querySpec) {
    std::shared_ptr<DocumentBackend> backend = backend_;
    // Same choice as in readDocument: in place for a store that answers at once, otherwise on the
    // read worker.
    if (!readWorker_) co_return backend->query(querySpec);
    std::vector<DocumentSnapshot> docs;
    std::function<void()> job = [&docs, &querySpec, backend] { docs = backend->query(querySpec); };
    QCoro::Task<void> done = readWorker_->run(std::move(job));
    co_await done;
    co_return docs;
}

QCoro::Task<void> Firestore::clearPersistence() { co_return; }

}  // namespace cloud
