// Writing to the SQLite document store: commits, transactions and how one write changes the documents,
// the field index and the change counter listeners follow.
#include "cloud/document_rules.h"
#include "localcloud/store/document_codec.h"
#include "localcloud/store/document_store_impl.h"
#include "localcloud/store/field_index.h"

#include <algorithm>
#include <chrono>

namespace localcloud {

using cloud::DocumentWrite;
using cloud::Exception;
using cloud::Map;
using store::Statement;

namespace {

// The limit counts bytes of the encoded text, not fields or characters; a document of exactly
// 1048576 bytes still passes.
constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// Hands a transaction's body reads on the writing connection, so they run inside the open
// transaction. No other writer can commit between such a read and the writes based on it.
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

std::optional<SqliteDocumentStore::Impl::Row> SqliteDocumentStore::Impl::loadRow(const std::string& path) {
    Statement& st = db.prepare("SELECT id, data FROM documents WHERE path = ?1");
    st.bind(1, path);
    if (!st.step()) return std::nullopt;
    // The text is copied into the row before the reset, which ends the life of SQLite's column
    // data. It is kept beside the decoded map so that applyOne can compare encodings.
    Row row{st.columnInt(0), std::string(st.columnText(1)), {}};
    st.reset();  // never leave a read open on the file
    row.data = store::decodeDocument(row.text);
    return row;
}

// Reads the row afresh for every write, so a second write to the same path in one batch builds on
// the first. An empty result from cloud::applyWrite means the document is to go.
void SqliteDocumentStore::Impl::applyOne(const DocumentWrite& w, std::int64_t seq, StoreChanges& touched) {
    cloud::validatePath(w.path, true);
    auto old = loadRow(w.path);
    std::optional<Map> before;
    if (old) before = old->data;
    const auto after = cloud::applyWrite(before, w);
    const std::string collection = cloud::parentPath(w.path);
    const std::string grp = cloud::lastSegment(collection);
    if (!after) {
        // Deleting a document that does not exist touches nothing, so by itself it neither
        // advances the counter nor wakes a listener.
        if (!old) return;
        // Index rows are deleted by their exact values, so these must be worked out from the old
        // data.
        store::updateIndexRows(db, grp, old->id, store::entriesOf(old->data), {});
        Statement& st = db.prepare("DELETE FROM documents WHERE id = ?1");
        st.bind(1, old->id).run();
        touched.collections.insert(collection);
        touched.paths.insert(w.path);
        return;
    }
    const std::string text = store::encodeDocument(*after);
    if (text.size() > kMaxDocumentBytes)
        throw Exception("invalid-argument", "Document " + w.path + " is larger than 1 MiB");
    const auto newEntries = store::entriesOf(*after);
    if (old) {
        // An identical encoding keeps its old seq and stays out of `touched`.
        if (old->text == text) return;  // nothing changes
        Statement& st = db.prepare("UPDATE documents SET data = ?2, seq = ?3 WHERE id = ?1");
        st.bind(1, old->id).bind(2, text).bind(3, seq).run();
        store::updateIndexRows(db, grp, old->id, store::entriesOf(old->data), newEntries);
    } else {
        Statement& st =
            db.prepare("INSERT INTO documents(path, collection, grp, data, seq) VALUES(?1, ?2, ?3, ?4, ?5)");
        st.bind(1, w.path).bind(2, collection).bind(3, grp).bind(4, text).bind(5, seq).run();
        // The new row's id is taken while the arguments are evaluated, before updateIndexRows
        // inserts rows of its own on this connection.
        store::updateIndexRows(db, grp, sqlite3_last_insert_rowid(db.handle()), {}, newEntries);
    }
    touched.collections.insert(collection);
    touched.paths.insert(w.path);
}

// All writes of a batch share one number. With the counter at 41, three writes store seq 42 and
// the call returns 41; if none of them changes anything, the counter stays at 41.
std::int64_t SqliteDocumentStore::Impl::applyAll(const std::vector<DocumentWrite>& writes, StoreChanges& touched) {
    const std::int64_t prev = readSeq();
    const std::int64_t seq = prev + 1;
    for (const auto& w : writes) applyOne(w, seq, touched);
    if (touched.collections.empty()) return prev;
    db.prepare("UPDATE meta SET value = ?1 WHERE key = 'seq'").bind(1, seq).run();
    // One row per collection holds the number of its latest change, so repeated commits overwrite
    // it instead of adding rows.
    for (const auto& c : touched.collections) {
        Statement& st = db.prepare(
            "INSERT INTO changes(collection, seq) VALUES(?1, ?2) ON CONFLICT(collection) DO UPDATE SET seq = "
            "excluded.seq");
        st.bind(1, c).bind(2, seq).run();
    }
    return prev;
}

void SqliteDocumentStore::Impl::commitOrThrow(const std::string& context) {
    const int rc = db.tryExec("COMMIT");
    if (rc != SQLITE_OK) {
        // The message is copied before the ROLLBACK, which would replace the connection's last
        // error.
        const std::string detail = sqlite3_errmsg(db.handle());
        db.tryExec("ROLLBACK");
        store::throwSqliteError(rc, detail, context);
    }
}

void SqliteDocumentStore::Impl::afterCommit(std::int64_t prev, const StoreChanges& touched) {
    if (touched.collections.empty()) return;
    {
        std::lock_guard lock(seqMutex);
        // With prev 41 and lastSeenSeq 41 it moves to 42. If lastSeenSeq is still 40, someone else
        // made change 41, and moving on would hide that change.
        if (lastSeenSeq == prev) lastSeenSeq = prev + 1;  // nobody else committed in between
    }
    notifyCollections(touched);
}

void SqliteDocumentStore::commit(const std::vector<DocumentWrite>& writes) {
    if (writes.empty()) return;
    std::lock_guard lock(impl_->mutex);
    auto& db = impl_->db;
    const std::string context = "Writing " + writes.front().path;
    // The mutex is recursive, so a commit from inside a transaction's body gets past the lock on
    // the same thread; this check is what stops it.
    if (db.inTransaction())
        throw Exception("failed-precondition", context + ": a transaction of this store is running; write through it");
    // Taking the write lock at the start means that the rows and the counter read by applyAll
    // cannot change before the commit.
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
        // The wait doubles with each attempt: an attemptWait of 50 ms gives 50, 100, then 200 ms,
        // cut to the time left. The shift stops at 20 to keep the factor bounded.
        const auto wait =
            std::min<std::chrono::milliseconds>(remaining, options.attemptWait * (1LL << std::min(attempt, 20)));
        // At least 1 ms, because SQLite takes zero as no waiting at all.
        db.setBusyTimeout(static_cast<int>(std::max<std::int64_t>(1, wait.count())));
        const int rc = db.tryExec("BEGIN IMMEDIATE");
        db.setBusyTimeout(static_cast<int>(impl_->options.busyTimeout.count()));
        // The low byte is the primary code, so extended codes count too: 517 & 0xff is 5,
        // SQLITE_BUSY.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) continue;
        if (rc != SQLITE_OK) db.fail(rc, "Transaction");
        StoreChanges touched;
        std::int64_t prev = 0;
        try {
            LockedReader reader(*impl_);
            // A busy COMMIT runs the body again with a fresh reader, so the body must bear
            // repeating. An exception from it ends the transaction without another attempt.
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
        throw Exception("deadline-exceeded", "Transaction did not finish within " +
                                                 std::to_string(options.timeout.count()) +
                                                 " ms: the store stayed locked by another writer");
    throw Exception("aborted", "Transaction failed after " + std::to_string(attempts) +
                                   " attempts: the store stayed locked by another writer");
}

}  // namespace localcloud
