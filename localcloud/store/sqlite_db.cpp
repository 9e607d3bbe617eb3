/*
 * Opens an SQLite file, hands out prepared statements and turns failing result codes into
 * exceptions. A Connection owns its statements through a cache keyed by SQL text, so a reference
 * from prepare lasts as long as the connection, and asking for the same text again restarts the
 * same statement, even one still being stepped. The connection is opened without SQLite's own
 * mutex, so callers must not use it from two threads at once.
 */
#include "localcloud/store/sqlite_db.h"

#include "cloud/firestore.h"

#include <QFile>
#include <QRegularExpression>

namespace localcloud::store {

void throwSqliteError(int rc, const std::string& detail, const std::string& context) {
    const std::string message = context + ": " + detail;
    // The low byte is the primary code. Connections report extended codes, for example
    // SQLITE_IOERR_READ, 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw cloud::Exception("unavailable", context + ": the document store is locked by another writer");
        case SQLITE_FULL: throw cloud::Exception("resource-exhausted", context + ": the disk or the store is full");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw cloud::Exception("data-loss",
                                   context + ": the store file is damaged or not a store (" + detail + ")");
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR: throw cloud::Exception("unavailable", message);
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: throw cloud::Exception("permission-denied", message);
        case SQLITE_TOOBIG: throw cloud::Exception("invalid-argument", message);
        default: throw cloud::Exception("internal", message);
    }
}

void refuseUrlAddress(const std::string& path) {
    // A scheme of two letters or more: a drive letter ("C:/...") is a path.
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // An empty path is refused too, since SQLite would open a temporary database that vanishes on
    // close.
    if (path.empty() || url.match(QString::fromStdString(path)).hasMatch())
        throw cloud::Exception("invalid-argument",
                               "No es un archivo de almacén ni una dirección postgresql://: " + path);
}

void createPrivateFile(const std::string& path) {
    refuseUrlAddress(path);
    const QString file = QString::fromStdString(path);
    constexpr auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(file);
    if (f.exists()) {
        f.setPermissions(kPrivate);
        return;
    }
    // NewOnly: another process may create it at the same moment; theirs is as good.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivate)) f.close();
}

Statement& Statement::reset() {
    // sqlite3_reset keeps the bound values; without the second call, a parameter left unbound
    // would silently reuse the one from the previous run. Its result is ignored because it only
    // repeats the last step's failure.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t v) {
    sqlite3_bind_int64(stmt_, index, v);
    return *this;
}

Statement& Statement::bind(int index, double v) {
    sqlite3_bind_double(stmt_, index, v);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
    // statement runs.
    sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is copied before the reset, which could replace it. The reset ends the failed
    // execution and leaves the cached statement usable.
    const std::string detail = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throwSqliteError(rc, detail, "Document store");
}

void Statement::run() {
    while (step()) {}
}

Connection::Connection(const std::string& path) : path_(path) {
    // Must come before the open: SQLite would otherwise create a missing file itself, with its
    // default permissions.
    createPrivateFile(path);
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It holds the message and must
        // be closed here, because the destructor does not run for a constructor that throws.
        const std::string detail = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throwSqliteError(rc, detail, "Cannot open the document store " + path);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Connection::~Connection() {
    // Finalizes the statements before the close. Members are destroyed only after this body, so
    // the connection would otherwise be closed with statements still open.
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
}

void Connection::fail(int rc, const std::string& context) const { throwSqliteError(rc, sqlite3_errmsg(db_), context); }

Statement& Connection::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second->reset();
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // Throws before the cache is touched, so SQL that fails to compile leaves no entry behind.
    if (rc != SQLITE_OK) fail(rc, "Document store");
    auto& slot = cache_[sql];
    slot = std::make_unique<Statement>(db_, stmt);
    return *slot;
}

void Connection::exec(const char* sql) {
    const int rc = tryExec(sql);
    if (rc != SQLITE_OK) fail(rc, "Document store");
}

int Connection::tryExec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::int64_t Connection::pragmaInt(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc, "Document store");
    rc = sqlite3_step(stmt);
    std::int64_t v = 0;
    if (rc == SQLITE_ROW) v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, "Document store");
    return v;
}

}  // namespace localcloud::store
