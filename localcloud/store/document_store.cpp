// The SQLite document store: opening the file, plain reads, live listeners and the look for other
// processes' commits. Writing is in document_store_transaction.cpp, the field index in field_index.cpp,
// how a query is answered in query_plan.cpp.
#include "localcloud/store/document_store.h"

#include "cloud/document_rules.h"
#include "localcloud/store/document_codec.h"
#include "localcloud/store/document_store_impl.h"
#include "localcloud/store/query_plan.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace localcloud {

using cloud::DocumentSnapshot;
using cloud::Exception;
using cloud::Map;
using cloud::QuerySpec;
using store::Connection;
using store::Statement;

namespace {

// Kept in the file's user_version, which SQLite reports as 0 for a new file. So open() stamps a
// new file with 1, leaves a file at 1 alone and refuses one at 2.
constexpr int kSchemaVersion = 1;

// Runs at every open, so each statement must leave existing tables and rows as they are: OR IGNORE
// keeps a counter that has already advanced instead of setting it back to 0. The field_index key
// puts rows of one group, field and kind side by side in value order, and `value` has no declared
// type, so SQLite stores it without converting it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS documents(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  collection TEXT NOT NULL,
  grp TEXT NOT NULL,
  data TEXT NOT NULL,
  seq INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS documents_by_collection ON documents(collection);
CREATE INDEX IF NOT EXISTS documents_by_group ON documents(grp);
CREATE TABLE IF NOT EXISTS field_index(
  grp TEXT NOT NULL,
  field TEXT NOT NULL,
  kind INTEGER NOT NULL,
  value NOT NULL,
  doc INTEGER NOT NULL,
  PRIMARY KEY(grp, field, kind, value, doc)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS changes(collection TEXT PRIMARY KEY, seq INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO meta(key, value) VALUES('seq', 0);
)sql";

}  // namespace

// ---- opening and reading --------------------------------------------------------------------

void SqliteDocumentStore::Impl::open() {
    db.setBusyTimeout(static_cast<int>(options.busyTimeout.count()));
    db.exec("PRAGMA journal_mode=WAL");  // the first statement that reads the file: a non-store fails here
    db.exec("PRAGMA synchronous=FULL");
    // The page limit belongs to the connection and is not saved in the file, hence set at each
    // open. It rounds down: 1,000,000 bytes with 4096-byte pages gives 244 pages, or 999,424
    // bytes. The floor of 1 matters because SQLite takes 0 as a question and leaves the limit
    // unchanged.
    if (options.maxFileSize > 0) {
        const auto pageSize = db.pragmaInt("PRAGMA page_size");
        const std::string sql =
            "PRAGMA max_page_count=" + std::to_string(std::max<std::int64_t>(1, options.maxFileSize / pageSize));
        db.exec(sql.c_str());
    }
    // The write lock is taken before the version is read, so of two processes opening a new file
    // the second waits and then sees the schema the first one committed. tryExec lets the error
    // name the file.
    const int rc = db.tryExec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) db.fail(rc, "Cannot open the document store " + db.path());
    try {
        const auto version = db.pragmaInt("PRAGMA user_version");
        if (version > kSchemaVersion)
            throw Exception("failed-precondition",
                            "The document store " + db.path() + " was written by a newer version");
        db.exec(kSchema);
        // user_version is part of the transaction, so the tables and their version number appear
        // together or, after a rollback, not at all.
        if (version < kSchemaVersion) db.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        db.exec("COMMIT");
    } catch (...) {
        db.tryExec("ROLLBACK");
        throw;
    }
    checkpointer = std::make_unique<store::WalCheckpointer>(db, db.path());
    // The baseline for change detection: checkForChanges reports only collections whose number is
    // above this, so commits made before opening wake no listener.
    lastSeenSeq = readSeq();
    reader.setBusyTimeout(static_cast<int>(options.busyTimeout.count()));
    // Reads map the file instead of copying each page out of it with a system call: a query of a busy
    // day touches thousands of pages, and in WAL mode every commit empties the connection's own page
    // cache. Pages still in the WAL, and past the mapped size, are read as before.
    reader.exec("PRAGMA mmap_size=1073741824");
    dataVersion = reader.pragmaInt("PRAGMA data_version");
}

// Nothing means there is no such row; a stored empty document comes back as an empty map. The
// caller must hold the lock that guards `c`, as get() does with readMutex.
std::optional<Map> SqliteDocumentStore::Impl::getLocked(Connection& c, const std::string& path) {
    Statement& st = c.prepare("SELECT data FROM documents WHERE path = ?1");
    st.bind(1, path);
    if (!st.step()) return std::nullopt;
    // Decoding comes before the reset because SQLite's column text is valid only until the
    // statement is stepped or reset.
    Map data = store::decodeDocument(st.columnText(0));
    st.reset();
    return data;
}

// ---- listeners ---------------------------------------------------------------------------------

namespace {

// Reads go through the store's public get and query, so each takes readMutex for itself. An error
// ends the listener: it is made inactive and unregistered before onError hears of it.
void refresh(SqliteDocumentStore& store, SqliteDocumentStore::Impl& impl, StoreListener& state) {
    try {
        state.refresh([&store](const std::string& path) { return store.get(path); },
                      [&store](const QuerySpec& q) { return store.query(q); });
    } catch (const Exception& e) {
        state.active = false;
        impl.unregister(state.id);
        if (state.onError) state.onError(e);
    }
}

}  // namespace

void SqliteDocumentStore::Impl::scheduleRefresh(const std::shared_ptr<StoreListener>& state,
                                                const std::weak_ptr<SqliteDocumentStore>& weak) {
    // The exchange folds bursts together: if three commits arrive before the event loop runs, the
    // first queues a refresh and the other two return here.
    if (!state->active || state->queued.exchange(true)) return;
    QObject* receiver = state->receiver.data();
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver,
        [weak, state] {
            // Cleared before the data is read, so a commit landing during the refresh can queue
            // another. Cleared afterwards, that commit would go unnoticed.
            state->queued = false;
            if (!state->active) return;
            if (auto store = weak.lock()) refresh(*store, *store->impl_, *state);
        },
        Qt::QueuedConnection);
}

void SqliteDocumentStore::Impl::notifyCollections(const StoreChanges& changes) {
    std::vector<std::shared_ptr<StoreListener>> affected;
    {
        std::lock_guard lock(listenersMutex);
        for (const auto& [id, state] : listeners)
            if (state->noteChanges(changes)) affected.push_back(state);
    }
    // Scheduled after listenersMutex is released. The shared pointers keep a listener's state
    // alive if it is unregistered in between, and its active flag then stops the refresh.
    for (const auto& s : affected) scheduleRefresh(s, self);
}

cloud::ListenerRegistration SqliteDocumentStore::Impl::registerListener(const std::shared_ptr<StoreListener>& state) {
    state->receiver = new QObject();  // lives in the registering thread: deliveries run on its event loop
    {
        std::lock_guard lock(listenersMutex);
        state->id = nextListenerId++;
        listeners.emplace(state->id, state);
    }
    QTimer* timer = pollTimer;
    // A QTimer must be started from its own thread, so the start is posted there. The isActive
    // check matters because start() on a running timer begins its interval afresh.
    QMetaObject::invokeMethod(
        timer,
        [timer] {
            if (!timer->isActive()) timer->start();
        },
        Qt::QueuedConnection);
    // The first result takes the same queued path, after the listener is in the map, so a commit
    // made from then on can find it.
    scheduleRefresh(state, self);
    std::weak_ptr<SqliteDocumentStore> weak = self;
    // Holds the store weakly, so a registration may outlive it. Clearing the flag first turns an
    // already queued refresh into a no-op; deleteLater leaves the receiver's deletion to its own
    // thread.
    return cloud::ListenerRegistration([weak, state] {
        state->active = false;
        if (auto s = weak.lock()) s->impl_->unregister(state->id);
        if (QObject* r = state->receiver.data()) r->deleteLater();
    });
}

// ---- SqliteDocumentStore -------------------------------------------------------------------------

std::shared_ptr<SqliteDocumentStore> openDocumentStore(const QString& path, StoreOptions options) {
    std::shared_ptr<SqliteDocumentStore> store(new SqliteDocumentStore(path, options));
    // Can only be set once a shared_ptr owns the store, so it happens here and not in the
    // constructor.
    store->impl_->self = store;
    std::weak_ptr<SqliteDocumentStore> weak = store;
    // The slot runs in the notifier's thread, the one that opened the store, so polling needs an
    // event loop there. A strong capture would keep the store alive through its own timer.
    QObject::connect(store->impl_->pollTimer, &QTimer::timeout, store->impl_->notifier, [weak] {
        auto s = weak.lock();
        if (!s) return;
        {
            std::lock_guard lock(s->impl_->listenersMutex);
            if (s->impl_->listeners.empty()) {
                // Polling rests while nobody listens. registerListener adds its entry before
                // posting the start to this same thread, so a stop decided on an empty map is
                // followed by that start.
                s->impl_->pollTimer->stop();
                return;
            }
        }
        try {
            s->checkForChanges();
        } catch (const Exception&) {
            // A failing poll (the file briefly locked, say) is retried at the next tick.
        }
    });
    return store;
}

SqliteDocumentStore::SqliteDocumentStore(const QString& path, StoreOptions options)
    : impl_(std::make_unique<Impl>(path, options)) {
    // Runs before the QObjects are made, so a failed open leaves none behind. The timer is the
    // notifier's child and is deleted with it.
    impl_->open();
    impl_->notifier = new QObject();
    impl_->pollTimer = new QTimer(impl_->notifier);
    impl_->pollTimer->setInterval(static_cast<int>(options.pollInterval.count()));
}

SqliteDocumentStore::~SqliteDocumentStore() {
    {
        std::lock_guard lock(impl_->listenersMutex);
        for (auto& [id, state] : impl_->listeners) state->active = false;
        impl_->listeners.clear();
    }
    if (impl_->notifier) {
        // A QObject with a running timer must be destroyed in its own thread, while the last owner
        // may let go of the store in another.
        if (impl_->notifier->thread() == QThread::currentThread())
            delete impl_->notifier;
        else
            impl_->notifier->deleteLater();
    }
}

const std::string& SqliteDocumentStore::filePath() const { return impl_->db.path(); }

std::optional<Map> SqliteDocumentStore::get(const std::string& path) {
    cloud::validatePath(path, true);
    std::lock_guard lock(impl_->readMutex);
    return Impl::getLocked(impl_->reader, path);
}

std::vector<DocumentSnapshot> SqliteDocumentStore::query(const QuerySpec& querySpec) {
    std::lock_guard lock(impl_->readMutex);
    return store::runQuery(impl_->reader, querySpec);
}

cloud::ListenerRegistration SqliteDocumentStore::listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                                                cloud::ErrorListener onError) {
    // A path that is not a document's is reported through the error callback by the first refresh.
    return impl_->registerListener(StoreListener::forDocument(path, std::move(onNext), std::move(onError)));
}

cloud::ListenerRegistration SqliteDocumentStore::listenQuery(const QuerySpec& querySpec, cloud::QueryListener onNext,
                                                             cloud::ErrorListener onError) {
    return impl_->registerListener(StoreListener::forQuery(querySpec, std::move(onNext), std::move(onError)));
}

// With 7 last seen and `changes` holding a:5 and b:9, only b is reported and 9 becomes the new
// mark. A commit between reading the counter and the SELECT may be reported twice, but is not
// missed.
void SqliteDocumentStore::checkForChanges() {
    StoreChanges changed;
    changed.pathsKnown = false;
    {
        std::lock_guard lock(impl_->readMutex);
        auto& db = impl_->reader;
        const auto version = db.pragmaInt("PRAGMA data_version");
        if (version == impl_->dataVersion) return;  // no other connection committed since the last look
        impl_->dataVersion = version;
        const auto seq = Impl::readSeq(db);
        std::int64_t since = 0;
        {
            // Taken inside readMutex; code needing both must keep this order to avoid a deadlock.
            std::lock_guard seqLock(impl_->seqMutex);
            if (seq <= impl_->lastSeenSeq) return;
            since = impl_->lastSeenSeq;
            impl_->lastSeenSeq = seq;
        }
        Statement& st = db.prepare("SELECT collection FROM changes WHERE seq > ?1");
        st.bind(1, since);
        while (st.step()) changed.collections.insert(std::string(st.columnText(0)));
    }
    // Notifying waits until readMutex is released, so listenersMutex is not taken inside it.
    if (!changed.collections.empty()) impl_->notifyCollections(changed);
}

std::string SqliteDocumentStore::explainQueryPlan(const QuerySpec& querySpec) {
    std::lock_guard lock(impl_->readMutex);
    const store::Plan plan = store::makePlan(querySpec);
    if (plan.empty) return "EMPTY";
    Statement& st = impl_->reader.prepare("EXPLAIN QUERY PLAN " + plan.sql);
    // Binds the first run's values only, as the SQL text is the same for the whole plan.
    store::bindAll(st, plan.runs.front());
    std::string out;
    while (st.step()) {
        // Column 3 of an EXPLAIN QUERY PLAN row is its readable detail; the ids before it are
        // dropped, and with them the nesting.
        out += st.columnText(3);
        out += '\n';
    }
    return out;
}

}  // namespace localcloud
