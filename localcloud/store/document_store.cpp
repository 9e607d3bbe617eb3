#include "localcloud/store/document_store.h"

#include "cloud/document_rules.h"
#include "localcloud/store/document_codec.h"
#include "localcloud/store/sqlite_db.h"
#include "localcloud/store/store_listener.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace localcloud {

using cloud::DocumentSnapshot;
using cloud::DocumentWrite;
using cloud::Exception;
using cloud::Map;
using cloud::QuerySpec;
using cloud::Value;
using store::Connection;
using store::Statement;

namespace {

constexpr int kSchemaVersion = 1;
constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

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

// The kinds of the field index, in the document database's order across kinds.
enum Kind { kNull = 0, kBool = 1, kNumber = 2, kTimestamp = 3, kText = 4 };

// One row of the field index: a scalar field of a document with a value SQLite orders like the client.
struct IndexEntry {
    std::string field;
    int kind;
    std::variant<std::int64_t, double, std::string> value;

    bool operator<(const IndexEntry& o) const {
        if (field != o.field) return field < o.field;
        if (kind != o.kind) return kind < o.kind;
        return value < o.value;
    }
    bool operator==(const IndexEntry& o) const { return field == o.field && kind == o.kind && value == o.value; }
};

// The index form of a scalar value; nothing for lists, maps and NaN (never found by an index seek).
std::optional<std::pair<int, std::variant<std::int64_t, double, std::string>>> indexForm(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return std::make_pair(int(kNull), std::int64_t(0));
        case Value::Type::Bool: return std::make_pair(int(kBool), std::int64_t(v.asBool() ? 1 : 0));
        case Value::Type::Int: return std::make_pair(int(kNumber), v.asInt());
        case Value::Type::Double:
            if (std::isnan(v.asDouble())) return std::nullopt;
            return std::make_pair(int(kNumber), v.asDouble());
        case Value::Type::Timestamp: return std::make_pair(int(kTimestamp), v.asTimestamp().micros);
        case Value::Type::String: return std::make_pair(int(kText), v.asString());
        default: return std::nullopt;
    }
}

// The fields that queries filter on: the application's, the functions', the served cloud's own. Only these
// are kept in the field index (every field of every document would cost a commit about ten times the pages
// it writes). A filter on any other field is still answered: the candidates come from an indexed filter of
// the same query, or from the collection, and every document is checked against every filter. Rows that
// older files hold for other fields are never sought and do no harm. A query on a new field that must be
// fast adds the field here (and rebuilds its rows: documents written before do not have them).
bool indexedField(std::string_view field) {
    static const std::set<std::string_view> kFields{
        "branchId",     "createdAt", "destinationCajaId", "employeeId", "id",        "isActive", "orderRef",
        "orgId",        "originCajaId", "productId",       "registerId", "saleId",    "sessionId", "sku",
        "status",       "timestamp",    "type"};
    return kFields.count(field) > 0;
}

void collectEntries(const Map& data, const std::string& prefix, std::vector<IndexEntry>& out) {
    for (const auto& [k, v] : data) {
        std::string name = prefix.empty() ? k : prefix + "." + k;
        if (v.isMap()) {
            collectEntries(v.asMap(), name, out);
        } else if (!indexedField(name)) {
            continue;
        } else if (auto form = indexForm(v)) {
            out.push_back(IndexEntry{std::move(name), form->first, std::move(form->second)});
        }
    }
}

std::vector<IndexEntry> entriesOf(const Map& data) {
    std::vector<IndexEntry> out;
    collectEntries(data, {}, out);
    std::sort(out.begin(), out.end());
    return out;
}

void bindIndexValue(Statement& st, int index, const std::variant<std::int64_t, double, std::string>& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) st.bind(index, *i);
    else if (const auto* d = std::get_if<double>(&v)) st.bind(index, *d);
    else st.bind(index, std::get<std::string>(v));
}

bool isRange(cloud::Op op) { return op == cloud::Op::Lt || op == cloud::Op::Le || op == cloud::Op::Gt || op == cloud::Op::Ge; }

const char* sqlOperator(cloud::Op op) {
    switch (op) {
        case cloud::Op::Lt: return "<";
        case cloud::Op::Le: return "<=";
        case cloud::Op::Gt: return ">";
        case cloud::Op::Ge: return ">=";
        default: return "=";
    }
}

// Parameters of a candidate statement, bound in order.
using Param = std::variant<std::int64_t, double, std::string>;

struct Plan {
    bool empty = false;            // no document can match
    std::string sql;               // selects (path, data) of the candidates
    std::vector<std::vector<Param>> runs;  // one parameter list per run (an "in" seek runs once per value)
};

}  // namespace

struct SqliteDocumentStore::Impl {
    Impl(const QString& path, StoreOptions opts) : options(opts), db(path.toStdString()), reader(path.toStdString()) {}

    StoreOptions options;
    // Two connections, so that a reader never waits for a writer: `db` writes (commits and transactions,
    // which may wait seconds for another process's write lock) under `mutex`; `reader` answers plain
    // reads, listeners and the change poll under `readMutex`. In WAL mode a read sees the last commit
    // without taking the write lock.
    std::recursive_mutex mutex;
    Connection db;
    std::mutex readMutex;
    Connection reader;
    std::mutex seqMutex;           // lastSeenSeq, advanced by writers and by the poll
    std::int64_t lastSeenSeq = 0;
    std::int64_t dataVersion = 0;  // of `reader`, under readMutex

    QObject* notifier = nullptr;
    QTimer* pollTimer = nullptr;
    std::mutex listenersMutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<StoreListener>> listeners;
    std::uint64_t nextListenerId = 1;

    // ---- opening --------------------------------------------------------------------------------

    void open() {
        db.setBusyTimeout(static_cast<int>(options.busyTimeout.count()));
        db.exec("PRAGMA journal_mode=WAL");  // the first statement that reads the file: a non-store fails here
        db.exec("PRAGMA synchronous=FULL");
        if (options.maxFileSize > 0) {
            const auto pageSize = db.pragmaInt("PRAGMA page_size");
            const std::string sql =
                "PRAGMA max_page_count=" + std::to_string(std::max<std::int64_t>(1, options.maxFileSize / pageSize));
            db.exec(sql.c_str());
        }
        const int rc = db.tryExec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) db.fail(rc, "Cannot open the document store " + db.path());
        try {
            const auto version = db.pragmaInt("PRAGMA user_version");
            if (version > kSchemaVersion)
                throw Exception("failed-precondition", "The document store " + db.path() + " was written by a newer version");
            db.exec(kSchema);
            if (version < kSchemaVersion) db.exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
            db.exec("COMMIT");
        } catch (...) {
            db.tryExec("ROLLBACK");
            throw;
        }
        lastSeenSeq = readSeq();
        reader.setBusyTimeout(static_cast<int>(options.busyTimeout.count()));
        dataVersion = reader.pragmaInt("PRAGMA data_version");
    }

    std::int64_t readSeq() { return readSeq(db); }
    static std::int64_t readSeq(Connection& c) {
        Statement& st = c.prepare("SELECT value FROM meta WHERE key = 'seq'");
        const std::int64_t seq = st.step() ? st.columnInt(0) : 0;
        st.reset();
        return seq;
    }

    // ---- reading --------------------------------------------------------------------------------

    struct Row {
        std::int64_t id;
        std::string text;
        Map data;
    };

    std::optional<Row> loadRow(const std::string& path) {
        Statement& st = db.prepare("SELECT id, data FROM documents WHERE path = ?1");
        st.bind(1, path);
        if (!st.step()) return std::nullopt;
        Row row{st.columnInt(0), std::string(st.columnText(1)), {}};
        st.reset();  // never leave a read open on the file
        row.data = store::decodeDocument(row.text);
        return row;
    }

    static std::optional<Map> getLocked(Connection& c, const std::string& path) {
        Statement& st = c.prepare("SELECT data FROM documents WHERE path = ?1");
        st.bind(1, path);
        if (!st.step()) return std::nullopt;
        Map data = store::decodeDocument(st.columnText(0));
        st.reset();
        return data;
    }

    Plan makePlan(const QuerySpec& querySpec) {
        Plan plan;
        const std::string grp = querySpec.collectionGroup ? querySpec.collectionPath : cloud::lastSegment(querySpec.collectionPath);
        const std::string collectionCondition = querySpec.collectionGroup ? "" : " AND d.collection = ?";

        // The range field: the first range filter's field; every range filter on it bounds the seek.
        const cloud::Filter* rangeFilter = nullptr;
        for (const auto& f : querySpec.filters)
            if (isRange(f.op) && indexedField(f.field) && indexForm(f.value)) {
                rangeFilter = &f;
                break;
            }
        std::vector<const cloud::Filter*> eqs;
        const cloud::Filter* in = nullptr;
        for (const auto& f : querySpec.filters) {
            if (!indexedField(f.field)) continue;
            if (f.op == cloud::Op::Eq && indexForm(f.value)) eqs.push_back(&f);
            if (f.op == cloud::Op::In && !in) {
                bool all = true;
                for (const auto& v : f.value.asList()) all = all && indexForm(v).has_value();
                if (all) in = &f;
            }
        }

        if (!rangeFilter && eqs.empty() && !in) {
            plan.sql = querySpec.collectionGroup ? "SELECT d.path, d.data FROM documents d WHERE d.grp = ?"
                                            : "SELECT d.path, d.data FROM documents d WHERE d.collection = ?";
            plan.runs.push_back({querySpec.collectionPath});
            return plan;
        }

        std::string sql = "SELECT d.path, d.data FROM field_index r";
        std::vector<Param> joinParams, whereParams;
        std::vector<const cloud::Filter*> probes;
        if (rangeFilter) {
            probes = eqs;
        } else if (!eqs.empty()) {
            probes.assign(eqs.begin() + 1, eqs.end());
        }
        int n = 0;
        for (const auto* p : probes) {
            const auto form = *indexForm(p->value);
            const std::string a = "p" + std::to_string(++n);
            sql += " CROSS JOIN field_index " + a + " ON " + a + ".grp = r.grp AND " + a + ".field = ? AND " + a +
                   ".kind = ? AND " + a + ".value = ? AND " + a + ".doc = r.doc";
            joinParams.push_back(p->field);
            joinParams.push_back(std::int64_t(form.first));
            joinParams.push_back(form.second);
        }
        sql += " CROSS JOIN documents d ON d.id = r.doc WHERE r.grp = ? AND r.field = ? AND r.kind = ?";
        whereParams.push_back(grp);

        if (rangeFilter) {
            const int kind = indexForm(rangeFilter->value)->first;
            whereParams.push_back(rangeFilter->field);
            whereParams.push_back(std::int64_t(kind));
            for (const auto& f : querySpec.filters) {
                if (!isRange(f.op) || f.field != rangeFilter->field) continue;
                const auto form = indexForm(f.value);
                if (!form || form->first != kind) {  // two kinds at once: nothing satisfies both
                    plan.empty = true;
                    return plan;
                }
                sql += std::string(" AND r.value ") + sqlOperator(f.op) + " ?";
                whereParams.push_back(form->second);
            }
        } else {
            sql += " AND r.value = ?";
        }
        sql += collectionCondition;

        auto assemble = [&](const cloud::Filter& seek, const Value& value) {
            std::vector<Param> params = joinParams;
            params.insert(params.end(), whereParams.begin(), whereParams.end());
            if (!rangeFilter) {
                const auto form = *indexForm(value);
                params.push_back(seek.field);
                params.push_back(std::int64_t(form.first));
                params.push_back(form.second);
            }
            if (!querySpec.collectionGroup) params.push_back(querySpec.collectionPath);
            return params;
        };
        if (rangeFilter) {
            plan.runs.push_back(assemble(*rangeFilter, rangeFilter->value));
        } else if (!eqs.empty()) {
            plan.runs.push_back(assemble(*eqs.front(), eqs.front()->value));
        } else {
            std::vector<Value> distinct;
            for (const auto& v : in->value.asList())
                if (std::none_of(distinct.begin(), distinct.end(), [&](const Value& d) { return d == v; })) distinct.push_back(v);
            for (const auto& v : distinct) plan.runs.push_back(assemble(*in, v));
        }
        plan.sql = std::move(sql);
        return plan;
    }

    static void bindAll(Statement& st, const std::vector<Param>& params) {
        int i = 0;
        for (const auto& p : params) bindIndexValue(st, ++i, p);
    }

    std::vector<DocumentSnapshot> queryLocked(Connection& c, const QuerySpec& querySpec) {
        cloud::validateQuery(querySpec);
        if (querySpec.collectionGroup) {
            if (querySpec.collectionPath.empty() || querySpec.collectionPath.find('/') != std::string::npos)
                throw Exception("invalid-argument", "Invalid collection group id \"" + querySpec.collectionPath + "\"");
        } else {
            cloud::validatePath(querySpec.collectionPath, false);
        }
        std::vector<DocumentSnapshot> docs;
        const Plan plan = makePlan(querySpec);
        if (plan.empty) return docs;
        std::unordered_set<std::string> seen;
        for (const auto& params : plan.runs) {
            Statement& st = c.prepare(plan.sql);
            bindAll(st, params);
            try {
                while (st.step()) {
                    std::string path(st.columnText(0));
                    if (plan.runs.size() > 1 && !seen.insert(path).second) continue;
                    std::shared_ptr<const Map> data = store::decodeShared(st.columnText(1));
                    if (cloud::matchesFilters(querySpec, *data)) docs.emplace_back(std::move(path), std::move(data));
                }
            } catch (...) {
                st.reset();  // never leave a read open on the file
                throw;
            }
        }
        cloud::orderAndLimit(querySpec, docs);
        return docs;
    }

    // ---- writing --------------------------------------------------------------------------------

    void deleteEntries(const std::string& grp, std::int64_t doc, const std::vector<IndexEntry>& entries) {
        for (const auto& e : entries) {
            Statement& st =
                db.prepare("DELETE FROM field_index WHERE grp = ?1 AND field = ?2 AND kind = ?3 AND value = ?4 AND doc = ?5");
            st.bind(1, grp).bind(2, e.field).bind(3, std::int64_t(e.kind));
            bindIndexValue(st, 4, e.value);
            st.bind(5, doc);
            st.run();
        }
    }

    void insertEntries(const std::string& grp, std::int64_t doc, const std::vector<IndexEntry>& entries) {
        for (const auto& e : entries) {
            Statement& st = db.prepare(
                "INSERT OR REPLACE INTO field_index(grp, field, kind, value, doc) VALUES(?1, ?2, ?3, ?4, ?5)");
            st.bind(1, grp).bind(2, e.field).bind(3, std::int64_t(e.kind));
            bindIndexValue(st, 4, e.value);
            st.bind(5, doc);
            st.run();
        }
    }

    void applyOne(const DocumentWrite& w, std::int64_t seq, StoreChanges& touched) {
        cloud::validatePath(w.path, true);
        auto old = loadRow(w.path);
        std::optional<Map> before;
        if (old) before = old->data;
        const auto after = cloud::applyWrite(before, w);
        const std::string collection = cloud::parentPath(w.path);
        const std::string grp = cloud::lastSegment(collection);
        if (!after) {
            if (!old) return;
            deleteEntries(grp, old->id, entriesOf(old->data));
            Statement& st = db.prepare("DELETE FROM documents WHERE id = ?1");
            st.bind(1, old->id).run();
            touched.collections.insert(collection);
            touched.paths.insert(w.path);
            return;
        }
        const std::string text = store::encodeDocument(*after);
        if (text.size() > kMaxDocumentBytes)
            throw Exception("invalid-argument", "Document " + w.path + " is larger than 1 MiB");
        const auto newEntries = entriesOf(*after);
        if (old) {
            if (old->text == text) return;  // nothing changes
            Statement& st = db.prepare("UPDATE documents SET data = ?2, seq = ?3 WHERE id = ?1");
            st.bind(1, old->id).bind(2, text).bind(3, seq).run();
            const auto oldEntries = entriesOf(old->data);
            std::vector<IndexEntry> removed, added;
            std::set_difference(oldEntries.begin(), oldEntries.end(), newEntries.begin(), newEntries.end(),
                                std::back_inserter(removed));
            std::set_difference(newEntries.begin(), newEntries.end(), oldEntries.begin(), oldEntries.end(),
                                std::back_inserter(added));
            deleteEntries(grp, old->id, removed);
            insertEntries(grp, old->id, added);
        } else {
            Statement& st =
                db.prepare("INSERT INTO documents(path, collection, grp, data, seq) VALUES(?1, ?2, ?3, ?4, ?5)");
            st.bind(1, w.path).bind(2, collection).bind(3, grp).bind(4, text).bind(5, seq).run();
            insertEntries(grp, sqlite3_last_insert_rowid(db.handle()), newEntries);
        }
        touched.collections.insert(collection);
        touched.paths.insert(w.path);
    }

    // Inside a write transaction: applies the writes and advances the change counter. Returns the
    // counter's value before.
    std::int64_t applyAll(const std::vector<DocumentWrite>& writes, StoreChanges& touched) {
        const std::int64_t prev = readSeq();
        const std::int64_t seq = prev + 1;
        for (const auto& w : writes) applyOne(w, seq, touched);
        if (touched.collections.empty()) return prev;
        db.prepare("UPDATE meta SET value = ?1 WHERE key = 'seq'").bind(1, seq).run();
        for (const auto& c : touched.collections) {
            Statement& st = db.prepare(
                "INSERT INTO changes(collection, seq) VALUES(?1, ?2) ON CONFLICT(collection) DO UPDATE SET seq = excluded.seq");
            st.bind(1, c).bind(2, seq).run();
        }
        return prev;
    }

    void commitOrThrow(const std::string& context) {
        const int rc = db.tryExec("COMMIT");
        if (rc != SQLITE_OK) {
            const std::string detail = sqlite3_errmsg(db.handle());
            db.tryExec("ROLLBACK");
            store::throwSqliteError(rc, detail, context);
        }
    }

    void afterCommit(std::int64_t prev, const StoreChanges& touched) {
        if (touched.collections.empty()) return;
        {
            std::lock_guard lock(seqMutex);
            if (lastSeenSeq == prev) lastSeenSeq = prev + 1;  // nobody else committed in between
        }
        notifyCollections(touched);
    }

    // ---- listeners ------------------------------------------------------------------------------

    void notifyCollections(const StoreChanges& changes);
    void scheduleRefresh(const std::shared_ptr<StoreListener>& state, const std::weak_ptr<SqliteDocumentStore>& weak);
    void unregister(std::uint64_t id) {
        std::lock_guard lock(listenersMutex);
        listeners.erase(id);
    }
    cloud::ListenerRegistration registerListener(const std::shared_ptr<StoreListener>& state);
    std::weak_ptr<SqliteDocumentStore> self;
};

// ---- listeners ---------------------------------------------------------------------------------

namespace {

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
    if (!state->active || state->queued.exchange(true)) return;
    QObject* receiver = state->receiver.data();
    if (!receiver) return;
    QMetaObject::invokeMethod(
        receiver,
        [weak, state] {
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
    QMetaObject::invokeMethod(
        timer, [timer] { if (!timer->isActive()) timer->start(); }, Qt::QueuedConnection);
    scheduleRefresh(state, self);
    std::weak_ptr<SqliteDocumentStore> weak = self;
    return cloud::ListenerRegistration([weak, state] {
        state->active = false;
        if (auto s = weak.lock()) s->impl_->unregister(state->id);
        if (QObject* r = state->receiver.data()) r->deleteLater();
    });
}

// ---- SqliteDocumentStore -------------------------------------------------------------------------

std::shared_ptr<SqliteDocumentStore> openDocumentStore(const QString& path, StoreOptions options) {
    std::shared_ptr<SqliteDocumentStore> store(new SqliteDocumentStore(path, options));
    store->impl_->self = store;
    std::weak_ptr<SqliteDocumentStore> weak = store;
    QObject::connect(store->impl_->pollTimer, &QTimer::timeout, store->impl_->notifier, [weak] {
        auto s = weak.lock();
        if (!s) return;
        {
            std::lock_guard lock(s->impl_->listenersMutex);
            if (s->impl_->listeners.empty()) {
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
        if (impl_->notifier->thread() == QThread::currentThread()) delete impl_->notifier;
        else impl_->notifier->deleteLater();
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
    return impl_->queryLocked(impl_->reader, querySpec);
}

void SqliteDocumentStore::commit(const std::vector<DocumentWrite>& writes) {
    if (writes.empty()) return;
    std::lock_guard lock(impl_->mutex);
    auto& db = impl_->db;
    const std::string context = "Writing " + writes.front().path;
    if (db.inTransaction())
        throw Exception("failed-precondition", context + ": a transaction of this store is running; write through it");
    const int rc = db.tryExec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) db.fail(rc, context);
    StoreChanges touched;
    std::int64_t prev = 0;
    try {
        prev = impl_->applyAll(writes, touched);
    } catch (...) {
        db.tryExec("ROLLBACK");
        throw;
    }
    impl_->commitOrThrow(context);
    impl_->afterCommit(prev, touched);
}

void SqliteDocumentStore::bulkSet(const std::vector<std::pair<std::string, Map>>& documents) {
    std::vector<DocumentWrite> writes;
    writes.reserve(documents.size());
    for (const auto& [path, data] : documents) writes.push_back(DocumentWrite{DocumentWrite::Kind::Set, path, data});
    commit(writes);
}

namespace {
class LockedReader : public cloud::TransactionReader {
public:
    explicit LockedReader(SqliteDocumentStore::Impl& impl) : impl_(impl) {}
    std::optional<Map> get(const std::string& path) override {
        cloud::validatePath(path, true);
        return SqliteDocumentStore::Impl::getLocked(impl_.db, path);
    }

private:
    SqliteDocumentStore::Impl& impl_;
};
}  // namespace

void SqliteDocumentStore::runTransaction(
    const std::function<std::vector<DocumentWrite>(cloud::TransactionReader&)>& body,
    const cloud::TransactionOptions& options) {
    using clock = std::chrono::steady_clock;
    std::lock_guard lock(impl_->mutex);
    auto& db = impl_->db;
    if (db.inTransaction()) throw Exception("failed-precondition", "Transactions of one store cannot nest");
    const auto deadline = clock::now() + options.timeout;
    const int attempts = std::max(1, options.maxAttempts);
    bool outOfTime = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        // Less than a whole millisecond left counts as none: the time-out, not the attempts, ended it.
        if (remaining.count() <= 0) {
            outOfTime = true;
            break;
        }
        const auto wait = std::min<std::chrono::milliseconds>(remaining, options.attemptWait * (1LL << std::min(attempt, 20)));
        db.setBusyTimeout(static_cast<int>(std::max<std::int64_t>(1, wait.count())));
        const int rc = db.tryExec("BEGIN IMMEDIATE");
        db.setBusyTimeout(static_cast<int>(impl_->options.busyTimeout.count()));
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) continue;
        if (rc != SQLITE_OK) db.fail(rc, "Transaction");
        StoreChanges touched;
        std::int64_t prev = 0;
        try {
            LockedReader reader(*impl_);
            auto writes = body(reader);
            prev = impl_->applyAll(writes, touched);
        } catch (...) {
            db.tryExec("ROLLBACK");
            throw;
        }
        const int crc = db.tryExec("COMMIT");
        if ((crc & 0xff) == SQLITE_BUSY) {
            db.tryExec("ROLLBACK");
            continue;
        }
        if (crc != SQLITE_OK) {
            const std::string detail = sqlite3_errmsg(db.handle());
            db.tryExec("ROLLBACK");
            store::throwSqliteError(crc, detail, "Transaction");
        }
        impl_->afterCommit(prev, touched);
        return;
    }
    if (outOfTime || clock::now() >= deadline)
        throw Exception("deadline-exceeded", "Transaction did not finish within " + std::to_string(options.timeout.count()) +
                                                 " ms: the store stayed locked by another writer");
    throw Exception("aborted", "Transaction failed after " + std::to_string(attempts) +
                                   " attempts: the store stayed locked by another writer");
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
            std::lock_guard seqLock(impl_->seqMutex);
            if (seq <= impl_->lastSeenSeq) return;
            since = impl_->lastSeenSeq;
            impl_->lastSeenSeq = seq;
        }
        Statement& st = db.prepare("SELECT collection FROM changes WHERE seq > ?1");
        st.bind(1, since);
        while (st.step()) changed.collections.insert(std::string(st.columnText(0)));
    }
    if (!changed.collections.empty()) impl_->notifyCollections(changed);
}

std::string SqliteDocumentStore::explainQueryPlan(const QuerySpec& querySpec) {
    std::lock_guard lock(impl_->readMutex);
    const Plan plan = impl_->makePlan(querySpec);
    if (plan.empty) return "EMPTY";
    Statement& st = impl_->reader.prepare("EXPLAIN QUERY PLAN " + plan.sql);
    Impl::bindAll(st, plan.runs.front());
    std::string out;
    while (st.step()) {
        out += st.columnText(3);
        out += '\n';
    }
    return out;
}

}  // namespace localcloud
