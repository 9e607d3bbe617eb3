/*
 * Keeps documents in one PostgreSQL table, as encoded text to read back and as jsonb to filter on.
 * Reads and queries share one connection under a mutex; SQL only narrows a query's candidates, and
 * the cloud rules then filter, order and limit them. Every write goes through a serializable
 * transaction that is repeated on conflicts and sends notifications as part of its commit. A
 * second connection receives those notifications through the Qt event loop and marks the affected
 * listeners, each of which re-reads on the thread that registered it. PgError carries failures
 * internally and is turned into cloud::Exception for callers.
 */
#include "localcloud/store/postgres_store.h"

#include "cloud/document_rules.h"
#include "localcloud/store/document_codec.h"
#include "localcloud/store/store_listener.h"
#include "platform/log.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string_view>
#include <thread>

namespace localcloud {

using cloud::DocumentSnapshot;
using cloud::DocumentWrite;
using cloud::Exception;
using cloud::Map;
using cloud::QuerySpec;
using cloud::Value;

// A case-sensitive test of the prefix: "postgresql:/x" with a single slash does not match.
bool isPostgresAddress(const std::string& address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

namespace {

// Every commit notifies "corvane_changes" with each changed collection (what every server of the store,
// old or new, listens for) and, before them, "corvane_doc_changes" with each written document's path, so
// that a listener re-reads only those. Paths too long for a notification (or too many in one commit)
// are left out: the collection's notice then re-runs the listeners' queries.
constexpr const char* kChannel = "corvane_changes";
constexpr const char* kDocChannel = "corvane_doc_changes";
// The limit applies to the whole commit: 200 paths are all announced, with 201 none is.
constexpr std::size_t kMaxNotifiedPaths = 200;
// In bytes, and below PostgreSQL's standard limit of just under 8000 for a payload; a longer one
// would make pg_notify fail, and the commit with it.
constexpr std::size_t kMaxNotifiedPath = 7000;

// Each statement skips what already exists, so the script runs at every opening. Documents are
// decoded from `data`; `doc` holds the same content for filters and indexes. The planner uses an
// expression index only for a matching expression, so these must keep the form that candidates()
// writes, COLLATE "C" included.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS documents (
    path       text PRIMARY KEY,
    collection text NOT NULL,
    grp        text NOT NULL,
    data       text NOT NULL,
    doc        jsonb NOT NULL,
    seq        bigint NOT NULL
);
CREATE SEQUENCE IF NOT EXISTS documents_seq;
CREATE INDEX IF NOT EXISTS documents_collection ON documents (collection);
CREATE INDEX IF NOT EXISTS documents_grp ON documents (grp);
CREATE INDEX IF NOT EXISTS documents_branch_time ON documents
    (collection, (doc #>> '{branchId}'), (doc #>> '{timestamp,$ts}') COLLATE "C");
CREATE INDEX IF NOT EXISTS documents_org ON documents (collection, (doc #>> '{orgId}'));
CREATE INDEX IF NOT EXISTS documents_employee ON documents (collection, (doc #>> '{employeeId}'));
)sql";

// A failure PostgreSQL reported, with its SQLSTATE.
struct PgError {
    std::string state;
    std::string message;
    // A serialization failure, a deadlock and a duplicate key. The last arises when two
    // transactions create the same path at once; on a new attempt the loser finds the row and
    // updates it.
    bool retryable() const { return state == "40001" || state == "40P01" || state == "23505"; }
};

// Owns the PGresult and clears it once, hence no copies.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() {
        if (r_) PQclear(r_);
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int rows() const { return PQntuples(r_); }
    // A NULL comes back as an empty string; null() tells the two apart.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
    }
    bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }

private:
    PGresult* r_;
};

class Connection {
public:
    explicit Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The text belongs to the connection, so it is copied before PQfinish. The cleanup is
            // done here because a constructor that throws gets no destructor call.
            const std::string why = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw Exception("unavailable", "No se pudo conectar con PostgreSQL: " + why);
        }
        // Keeps the server from sending a notice for each table or index that the schema script
        // finds already there.
        exec("SET client_min_messages = warning");
    }
    ~Connection() {
        if (conn_) PQfinish(conn_);
    }
    PGconn* raw() { return conn_; }
    // Reports what libpq last knew without asking the server, so a dropped connection usually
    // shows only after a statement on it has failed.
    bool ok() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

    // Runs one statement; throws PgError on failure.
    std::unique_ptr<Result> exec(const std::string& sql, const std::vector<std::string>& params = {}) {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params) values.push_back(p.c_str());
        // No parameter types are given, so the server infers them or takes them from casts in the
        // SQL. The final 0 asks for results as text.
        PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            PgError e{state ? state : "", PQresultErrorMessage(r)};
            PQclear(r);
            // An error without an SQLSTATE comes from libpq rather than the server. It and
            // anything on a dead connection become 08000, which toException reports as
            // "unavailable" and which is not retried.
            if (e.state.empty() || !ok()) e.state = "08000";
            throw e;
        }
        return std::make_unique<Result>(r);
    }

    // Runs several statements without parameters (the schema).
    void script(const std::string& sql) {
        // PQexec accepts several statements in one string, which PQexecParams refuses. They run as
        // one transaction, so a failure halfway leaves no part of the schema.
        PGresult* r = PQexec(conn_, sql.c_str());
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            PgError e{state ? state : "08000", PQresultErrorMessage(r)};
            PQclear(r);
            throw e;
        }
        PQclear(r);
    }

private:
    PGconn* conn_ = nullptr;
};

Exception toException(const PgError& e) {
    // Class 08 covers connection failures and 57P01 a server being shut down: trying later may
    // help. 53100 below is a full disk.
    if (e.state.rfind("08", 0) == 0 || e.state == "57P01") return Exception("unavailable", "PostgreSQL: " + e.message);
    if (e.state == "53100") return Exception("resource-exhausted", "PostgreSQL: " + e.message);
    return Exception("internal", "PostgreSQL: " + e.message);
}

// A field path whose segments can be spelled inside an SQL literal: letters, digits, "_" and "-".
bool plainFieldPath(const std::string& field) {
    // The whole name must match: "address.city" passes, "a..b" and a name with a quote do not.
    static const std::regex re("[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*");
    return std::regex_match(field, re);
}

// "timestamp" with the extra "$ts" becomes '{timestamp,$ts}', and "address.city" becomes
// '{address,city}'. Nothing is escaped, so the field must have passed plainFieldPath first.
std::string jsonPath(const std::string& field, const char* extra = nullptr) {
    std::string out = "'{";
    for (char c : field) out += c == '.' ? ',' : c;
    if (extra) out += std::string(",") + extra;
    return out + "}'";
}

}  // namespace

struct PostgresDocumentStore::Impl : std::enable_shared_from_this<PostgresDocumentStore::Impl> {
    std::string conninfo;
    // Guards `db` and is held for a whole transaction attempt. Being recursive, it lets a
    // transaction's body call the store's reads on the same thread; they then run inside the open
    // transaction.
    std::recursive_mutex mutex;
    std::unique_ptr<Connection> db;

    // Guards the map and the id counter below. It is separate from `mutex`, so marking listeners
    // does not wait for a running transaction.
    std::mutex listenersMutex;
    std::map<std::uint64_t, std::shared_ptr<StoreListener>> listeners;
    std::uint64_t nextListenerId = 1;
    // A connection of its own, so notifications do not mix with the statements on `db`.
    std::unique_ptr<Connection> listenConn;
    QObject* listenContext = nullptr;
    QSocketNotifier* notifier = nullptr;

    ~Impl() {
        // Done before the members are destroyed, so the notifier stops watching the socket before
        // listenConn closes it.
        delete listenContext;  // the notifier and timers go with it
    }

    Connection& conn() {
        // Reconnects on the first use after a loss. Once the store is open, call this with `mutex`
        // held: a reconnect destroys the connection that earlier references point to.
        if (!db || !db->ok()) db = std::make_unique<Connection>(conninfo);
        return *db;
    }

    // ---- reading ----------------------------------------------------------------------------------

    std::optional<Map> read(Connection& c, const std::string& path, bool forUpdate) {
        // FOR UPDATE keeps the row locked until the transaction ends. A missing row gives nothing
        // to lock, so two creators of one path are told apart by the retryable errors instead.
        auto r = c.exec(forUpdate ? "SELECT data FROM documents WHERE path = $1 FOR UPDATE"
                                  : "SELECT data FROM documents WHERE path = $1",
                        {path});
        if (r->rows() == 0) return std::nullopt;
        return store::decodeDocument(r->text(0, 0));
    }

    // Builds SQL that may return too many rows but must not miss one; matchesFilters does the
    // exact check. For status == "open" and total > 5 only the status gets a condition, and total
    // is checked on the decoded documents.
    std::pair<std::string, std::vector<std::string>> candidates(const QuerySpec& q) {
        std::vector<std::string> params{q.collectionPath};
        std::string sql = std::string("SELECT path, data FROM documents WHERE ") +
                          (q.collectionGroup ? "grp = $1" : "collection = $1");
        for (const auto& f : q.filters) {
            if (!plainFieldPath(f.field)) continue;
            if (f.op == cloud::Op::Eq && f.value.isString()) {
                params.push_back(f.value.asString());
                // #>> yields text, so a filter for the string "5" also lets the number 5 through
                // here; matchesFilters drops it afterwards. The value travels as a parameter, only
                // the checked field name is spelled into the SQL.
                sql += " AND doc #>> " + jsonPath(f.field) + " = $" + std::to_string(params.size());
            } else if (f.value.isTimestamp() && f.op != cloud::Op::Eq && f.op != cloud::Op::In) {
                const char* op = f.op == cloud::Op::Lt   ? "<"
                                 : f.op == cloud::Op::Le ? "<="
                                 : f.op == cloud::Op::Gt ? ">"
                                                         : ">=";
                // Timestamps are compared as their formatted text in byte order, the order that
                // documents_branch_time is built on. Equality and In are left to matchesFilters.
                params.push_back(store::formatTimestamp(f.value.asTimestamp()));
                sql += " AND doc #>> " + jsonPath(f.field, "$ts") + " COLLATE \"C\" " + op + " $" +
                       std::to_string(params.size());
            }
        }
        return {sql, params};
    }

    std::vector<DocumentSnapshot> runQuery(const QuerySpec& q) {
        cloud::validateQuery(q);
        const auto [sql, params] = candidates(q);
        std::lock_guard lock(mutex);
        try {
            auto r = conn().exec(sql, params);
            std::vector<DocumentSnapshot> docs;
            for (int i = 0; i < r->rows(); ++i) {
                std::shared_ptr<const Map> data = store::decodeShared(r->text(i, 1));
                if (cloud::matchesFilters(q, *data)) docs.emplace_back(r->text(i, 0), std::move(data));
            }
            // The limit cannot go into the SQL: rows dropped by the check above would then leave
            // the result short.
            cloud::orderAndLimit(q, docs);
            return docs;
        } catch (const PgError& e) {
            throw toException(e);
        }
    }

    // ---- writing ----------------------------------------------------------------------------------

    class LockingReader : public cloud::TransactionReader {
    public:
        LockingReader(Impl& impl, Connection& c) : impl_(impl), c_(c) {}
        std::optional<Map> get(const std::string& path) override {
            cloud::validatePath(path, true);
            // Locks each document the body reads, so no other transaction can change it before
            // this one ends.
            return impl_.read(c_, path, true);
        }

    private:
        Impl& impl_;
        Connection& c_;
    };

    // Applies writes inside the open transaction; returns what changed.
    StoreChanges apply(Connection& c, const std::vector<DocumentWrite>& writes) {
        // The final state of each path, read from the database once. A Set followed by an update
        // of the same path therefore works on the Set's result and ends in a single statement.
        std::map<std::string, std::optional<Map>> current;
        std::set<std::string> collections;
        for (const auto& w : writes) {
            cloud::validatePath(w.path, true);
            auto it = current.find(w.path);
            if (it == current.end()) it = current.emplace(w.path, read(c, w.path, true)).first;
            std::optional<Map> after = cloud::applyWrite(it->second, w);
            if (after) cloud::validateDocumentData(*after);
            it->second = std::move(after);
        }
        StoreChanges changes;
        for (const auto& [path, data] : current) {
            const std::string collection = cloud::parentPath(path);
            collections.insert(collection);
            changes.paths.insert(path);
            // Empty means deleted. If the row never existed, the DELETE matches nothing, but the
            // path is still reported as changed.
            if (!data) {
                c.exec("DELETE FROM documents WHERE path = $1", {path});
                continue;
            }
            const std::string text = store::encodeDocument(*data);
            // The same parameter fills both columns, so the text and the jsonb cannot drift apart.
            // An update takes a new sequence number as well; numbers used by a rolled-back attempt
            // leave gaps.
            c.exec(
                "INSERT INTO documents (path, collection, grp, data, doc, seq) VALUES ($1, $2, $3, $4::text, "
                "$4::text::jsonb, nextval('documents_seq')) "
                "ON CONFLICT (path) DO UPDATE SET data = EXCLUDED.data, doc = EXCLUDED.doc, seq = EXCLUDED.seq",
                {path, collection, cloud::lastSegment(collection), text});
        }
        const bool notifyPaths = current.size() <= kMaxNotifiedPaths &&
                                 std::all_of(current.begin(), current.end(),
                                             [](const auto& e) { return e.first.size() <= kMaxNotifiedPath; });
        if (notifyPaths)
            for (const auto& [path, data] : current) c.exec("SELECT pg_notify($1, $2)", {kDocChannel, path});
        // PostgreSQL delivers notifications only when the transaction commits, so an attempt that
        // is rolled back announces nothing.
        for (const auto& collection : collections) c.exec("SELECT pg_notify($1, $2)", {kChannel, collection});
        changes.collections = std::move(collections);
        return changes;
    }

    void transact(const std::function<std::vector<DocumentWrite>(cloud::TransactionReader&)>& body,
                  const cloud::TransactionOptions& options) {
        // The deadline is looked at only after a conflict; it does not interrupt an attempt that
        // is running.
        QDeadlineTimer deadline(options.timeout);
        auto wait = options.attemptWait;
        for (int attempt = 1;; ++attempt) {
            StoreChanges changed;
            bool again = false;
            {
                // Held for one attempt, body included, and released before the pause so that other
                // threads can use the connection meanwhile.
                std::lock_guard lock(mutex);
                Connection* c = nullptr;
                // Captures `c` by reference because it is set later; it is still null if
                // connecting failed. An error from the ROLLBACK is swallowed so that the original
                // one reaches the caller.
                auto rollback = [&c] {
                    if (c && c->ok()) {
                        try {
                            c->exec("ROLLBACK");
                        } catch (const PgError&) {}
                    }
                };
                try {
                    c = &conn();
                    c->exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
                    LockingReader reader(*this, *c);
                    const std::vector<DocumentWrite> writes = body(reader);
                    changed = apply(*c, writes);
                    // A serializable transaction can fail as late as here, after the body has
                    // finished. The body then runs again from the start, so it must bear
                    // repeating.
                    c->exec("COMMIT");
                } catch (const PgError& e) {
                    rollback();
                    if (!e.retryable()) throw toException(e);
                    if (attempt >= options.maxAttempts)
                        throw Exception("aborted", "La transacción chocó con otra demasiadas veces.");
                    if (deadline.hasExpired())
                        throw Exception("deadline-exceeded", "La transacción no terminó a tiempo.");
                    again = true;
                } catch (...) {
                    // The body's own failure (or a rule's) reaches the caller unchanged.
                    rollback();
                    throw;
                }
            }
            if (!again) {
                // This store's listeners are marked at once, without waiting for the notification,
                // which also arrives later on the listening connection.
                refreshAffected(changed);
                return;
            }
            const auto left = std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
            // Half the wait plus a random part keeps two rivals from colliding in step. A wait of
            // 100 ms gives 50 to 150 ms, the next one 100 to 300, cut to the time left.
            const auto pause = std::min(
                left, std::chrono::milliseconds(
                          wait.count() / 2 + QRandomGenerator::global()->bounded(static_cast<int>(wait.count()) + 1)));
            std::this_thread::sleep_for(pause);
            wait *= 2;
        }
    }

    // ---- listeners --------------------------------------------------------------------------------

    void ensureListening() {
        if (listenConn) return;
        listenConn = std::make_unique<Connection>(conninfo);
        listenConn->exec(std::string("LISTEN ") + kChannel);
        listenConn->exec(std::string("LISTEN ") + kDocChannel);
        listenContext = new QObject();
        // Fires in the event loop of the thread that creates it, so that thread must run one.
        notifier = new QSocketNotifier(PQsocket(listenConn->raw()), QSocketNotifier::Read, listenContext);
        std::weak_ptr<Impl> weak = weak_from_this();
        QObject::connect(notifier, &QSocketNotifier::activated, listenContext, [weak] {
            if (auto self = weak.lock()) self->onNotification();
        });
    }

    void onNotification() {
        // A collection named without any of its documents (a commit of an older server, or one with too
        // many paths) re-runs its listeners' queries; the rest re-read only the named documents.
        std::set<std::string> collections;
        StoreChanges byPath;
        bool lost = false;
        // Moves what has arrived from the socket into libpq. One activation may bring several
        // notifications, so the loop below drains them all.
        if (!PQconsumeInput(listenConn->raw())) lost = true;
        while (PGnotify* n = PQnotifies(listenConn->raw())) {
            const std::string extra = n->extra ? n->extra : "";
            if (std::string_view(n->relname) == kDocChannel) {
                byPath.paths.insert(extra);
                byPath.collections.insert(cloud::parentPath(extra));
            } else {
                collections.insert(extra);
            }
            PQfreemem(n);
        }
        StoreChanges whole;
        whole.pathsKnown = false;
        // A commit of "orders/1" sends that path and then "orders". The path already covers the
        // collection, so only collections that came without a path are left for a full re-run.
        for (const auto& c : collections)
            if (!byPath.collections.count(c)) whole.collections.insert(c);
        if (lost || PQstatus(listenConn->raw()) != CONNECTION_OK) {
            // The database went away: listen again when it is back, and look at everything then.
            notifier->setEnabled(false);
            // Deleted later, because this code runs inside the notifier's own signal. It is
            // switched off before the connection, and with it the socket, is closed.
            notifier->deleteLater();
            notifier = nullptr;
            listenConn.reset();
            std::weak_ptr<Impl> weak = weak_from_this();
            QTimer::singleShot(1000, listenContext, [weak] {
                auto self = weak.lock();
                if (!self) return;
                try {
                    // The old context carries the running callback, so it too may only be deleted
                    // later; ensureListening then creates a new one.
                    QObject* old = self->listenContext;
                    self->listenContext = nullptr;
                    old->deleteLater();
                    self->ensureListening();
                    // Notifications sent while the connection was down are gone, so nothing short
                    // of re-reading everything would catch those changes.
                    self->refreshAll();
                } catch (const std::exception&) {
                    self->listenConn.reset();
                }
            });
            return;
        }
        refreshAffected(byPath);
        // A listener hit by both calls is still queued only once, through its `queued` flag.
        refreshAffected(whole);
    }

    void refreshAll() {
        std::lock_guard lock(listenersMutex);
        for (auto& [id, l] : listeners) {
            // Names the listener's own collection with its paths unknown, so that no listener is
            // passed over.
            StoreChanges everything;
            everything.pathsKnown = false;
            everything.collections.insert(l->collection);
            l->noteChanges(everything);
            schedule(l);
        }
    }

    void refreshAffected(const StoreChanges& changed) {
        if (changed.collections.empty()) return;
        std::lock_guard lock(listenersMutex);
        for (auto& [id, l] : listeners)
            if (l->noteChanges(changed)) schedule(l);
    }

    void schedule(const std::shared_ptr<StoreListener>& l) {
        // The exchange lets only the first change queue a call: five commits before the event loop
        // gets to it lead to one refresh.
        if (!l->active || l->queued.exchange(true) || !l->receiver) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<StoreListener> wl = l;
        QMetaObject::invokeMethod(
            l->receiver.data(),
            [weak, wl] {
                auto self = weak.lock();
                auto state = wl.lock();
                if (!self || !state) return;
                // Cleared before the refresh, so a change that arrives during it queues another.
                // Clearing it afterwards could lose that change.
                state->queued = false;
                self->refresh(*state);
            },
            Qt::QueuedConnection);
    }

    void refresh(StoreListener& state) {
        if (!state.active) return;
        try {
            // The listener chooses between re-reading single documents and running its query
            // again. `mutex` is taken for each read, not for the whole refresh.
            state.refresh(
                [this](const std::string& path) {
                    std::lock_guard lock(mutex);
                    return read(conn(), path, false);
                },
                [this](const QuerySpec& q) { return runQuery(q); });
        } catch (const PgError& e) {
            // Comes from the single-document read; runQuery has already converted its own errors.
            fail(state, toException(e));
        } catch (const Exception& e) {
            fail(state, e);
        }
    }

    void fail(StoreListener& state, const Exception& e) {
        // The exchange lets only the first failure through, so onError runs at most once. The
        // listener is then inactive and schedule() passes over it.
        if (!state.active.exchange(false)) return;
        if (state.onError) state.onError(e);
    }

    cloud::ListenerRegistration add(std::shared_ptr<StoreListener> l) {
        {
            std::lock_guard lock(mutex);
            try {
                // Listening starts before the listener's first read, so a commit that falls
                // between the two still brings a notification.
                ensureListening();
            } catch (const PgError& e) {
                throw toException(e);
            }
        }
        l->receiver = new QObject();  // lives in the registering thread: deliveries run on its event loop
        std::uint64_t id;
        {
            std::lock_guard lock(listenersMutex);
            id = nextListenerId++;
            listeners[id] = l;
        }
        // Queues the first delivery on the registering thread's event loop.
        schedule(l);
        std::weak_ptr<Impl> weak = weak_from_this();
        // Holds the listener but only a weak link to the store, so a registration may outlive the
        // store. `active` is cleared first, so a refresh already queued does nothing, and
        // deleteLater allows cancelling from within the listener's own callback.
        return cloud::ListenerRegistration([weak, id, l] {
            l->active = false;
            if (l->receiver) l->receiver->deleteLater();
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->listenersMutex);
                self->listeners.erase(id);
            }
        });
    }
};

std::shared_ptr<PostgresDocumentStore> openPostgresStore(const std::string& conninfo) {
    std::shared_ptr<PostgresDocumentStore> store(new PostgresDocumentStore());
    store->d_->conninfo = conninfo;
    try {
        // Connects right away, so a wrong address fails here and not at the first read.
        Connection& c = store->d_->conn();
        // Two servers starting at once must not both lay out the tables.
        c.exec("SELECT pg_advisory_lock(77104213)");
        try {
            c.script(kSchema);
        } catch (...) {
            // The advisory lock belongs to the session, and a failed script does not release it.
            // Kept, it would make the next server to open this database wait.
            c.exec("SELECT pg_advisory_unlock(77104213)");
            throw;
        }
        c.exec("SELECT pg_advisory_unlock(77104213)");
    } catch (const PgError& e) {
        throw toException(e);
    }
    return store;
}

PostgresDocumentStore::PostgresDocumentStore() : d_(std::make_shared<Impl>()) {}
PostgresDocumentStore::~PostgresDocumentStore() = default;

std::optional<Map> PostgresDocumentStore::get(const std::string& path) {
    cloud::validatePath(path, true);
    std::lock_guard lock(d_->mutex);
    try {
        return d_->read(d_->conn(), path, false);
    } catch (const PgError& e) {
        throw toException(e);
    }
}

std::vector<DocumentSnapshot> PostgresDocumentStore::query(const QuerySpec& querySpec) {
    return d_->runQuery(querySpec);
}

void PostgresDocumentStore::commit(const std::vector<DocumentWrite>& writes) {
    cloud::TransactionOptions options;
    options.maxAttempts = 10;
    options.timeout = std::chrono::milliseconds(10000);
    // The body returns the same writes on each attempt, so a conflict can be retried without the
    // caller noticing.
    d_->transact([&writes](cloud::TransactionReader&) { return writes; }, options);
}

void PostgresDocumentStore::runTransaction(
    const std::function<std::vector<DocumentWrite>(cloud::TransactionReader&)>& body,
    const cloud::TransactionOptions& options) {
    d_->transact(body, options);
}

cloud::ListenerRegistration PostgresDocumentStore::listenDocument(const std::string& path,
                                                                  cloud::DocumentListener onNext,
                                                                  cloud::ErrorListener onError) {
    // Checked before registering, so a bad path is thrown to the caller and not passed to onError.
    cloud::validatePath(path, true);
    return d_->add(StoreListener::forDocument(path, std::move(onNext), std::move(onError)));
}

cloud::ListenerRegistration PostgresDocumentStore::listenQuery(const QuerySpec& querySpec, cloud::QueryListener onNext,
                                                               cloud::ErrorListener onError) {
    cloud::validateQuery(querySpec);
    return d_->add(StoreListener::forQuery(querySpec, std::move(onNext), std::move(onError)));
}

// Returns the text with its $1, $2 placeholders, without the values.
std::string PostgresDocumentStore::candidateSql(const QuerySpec& querySpec) { return d_->candidates(querySpec).first; }

std::string PostgresDocumentStore::explainQueryPlan(const QuerySpec& querySpec) {
    const auto [sql, params] = d_->candidates(querySpec);
    std::lock_guard lock(d_->mutex);
    try {
        // Plain EXPLAIN plans the statement without running it, but still needs the parameters
        // that the text refers to.
        auto r = d_->conn().exec("EXPLAIN " + sql, params);
        std::string out;
        for (int i = 0; i < r->rows(); ++i) out += r->text(i, 0) + "\n";
        return out;
    } catch (const PgError& e) {
        throw toException(e);
    }
}

}  // namespace localcloud
