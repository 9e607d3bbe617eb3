#pragma once
// Inside the SQLite document store: its connections and locks, shared by document_store.cpp (opening,
// reading, listeners) and document_store_transaction.cpp (commits and transactions). Not for other users.

#include "localcloud/store/document_store.h"
#include "localcloud/store/sqlite_db.h"
#include "localcloud/store/store_listener.h"
#include "localcloud/store/wal_checkpointer.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace localcloud {

struct SqliteDocumentStore::Impl {
    Impl(const QString& path, StoreOptions opts) : options(opts), db(path.toStdString()), reader(path.toStdString()) {}

    StoreOptions options;
    // Two connections, so that a reader never waits for a writer: `db` writes (commits and transactions,
    // which may wait seconds for another process's write lock) under `mutex`; `reader` answers plain
    // reads, listeners and the change poll under `readMutex`. In WAL mode a read sees the last commit
    // without taking the write lock.
    std::recursive_mutex mutex;
    store::Connection db;
    std::mutex readMutex;
    store::Connection reader;
    // Copies the log into the file off the commit path; goes before the connections.
    std::unique_ptr<store::WalCheckpointer> checkpointer;
    std::mutex seqMutex;  // lastSeenSeq, advanced by writers and by the poll
    std::int64_t lastSeenSeq = 0;
    std::int64_t dataVersion = 0;  // of `reader`, under readMutex

    QObject* notifier = nullptr;
    QTimer* pollTimer = nullptr;
    std::mutex listenersMutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<StoreListener>> listeners;
    std::uint64_t nextListenerId = 1;

    // ---- opening --------------------------------------------------------------------------------

    void open();

    std::int64_t readSeq() { return readSeq(db); }
    static std::int64_t readSeq(store::Connection& c) {
        store::Statement& st = c.prepare("SELECT value FROM meta WHERE key = 'seq'");
        const std::int64_t seq = st.step() ? st.columnInt(0) : 0;
        st.reset();
        return seq;
    }

    // ---- reading --------------------------------------------------------------------------------

    struct Row {
        std::int64_t id;
        std::string text;
        cloud::Map data;
    };

    // Through the writing connection, inside its transaction.
    std::optional<Row> loadRow(const std::string& path);

    static std::optional<cloud::Map> getLocked(store::Connection& c, const std::string& path);

    // ---- writing (document_store_transaction.cpp) ---------------------------------------------

    // Inside a write transaction: applies one write, noting what it changed.
    void applyOne(const cloud::DocumentWrite& w, std::int64_t seq, StoreChanges& touched);
    // Inside a write transaction: applies the writes and advances the change counter. Returns the
    // counter's value before.
    std::int64_t applyAll(const std::vector<cloud::DocumentWrite>& writes, StoreChanges& touched);
    void commitOrThrow(const std::string& context);
    // After a commit of this store: listeners hear of it at once.
    void afterCommit(std::int64_t prev, const StoreChanges& touched);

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

}  // namespace localcloud
