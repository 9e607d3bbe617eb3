#pragma once
// A thin RAII layer over the SQLite C API: one connection, prepared statements cached by their SQL text,
// values only ever bound as parameters, and SQLite failures turned into cloud::Exception with the code
// the document database uses for them.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace localcloud::store {

// Throws the cloud::Exception for an SQLite result code. `context` says what was being done.
[[noreturn]] void throwSqliteError(int rc, const std::string& detail, const std::string& context);

// Refuses ("invalid-argument") a store file address that is a URL rather than a file path
// ("postgresql:/x", "mysql://..."), so that it never becomes a file or folder of that name.
void refuseUrlAddress(const std::string& path);
// Makes sure a store file can be opened (refuseUrlAddress): creates a missing one readable and writable by
// its owner only (a store holds password hashes and the signing secret), and makes an existing one so.
void createPrivateFile(const std::string& path);

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    Statement& reset();
    Statement& bind(int index, std::int64_t v);
    Statement& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
    Statement& bind(int index, double v);
    Statement& bind(int index, std::string_view text);
    Statement& bindNull(int index);

    // true: a row is ready; false: done. Throws on failure.
    bool step();
    // Runs to the end (statements without rows).
    void run();

    int columnType(int i) const { return sqlite3_column_type(stmt_, i); }
    std::int64_t columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }
    double columnDouble(int i) const { return sqlite3_column_double(stmt_, i); }
    std::string_view columnText(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string_view();
    }
    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Connection {
public:
    // Opens (creating when missing) the database file. Throws cloud::Exception.
    explicit Connection(const std::string& path);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // A cached statement, reset and ready for binding. Throws on SQL errors.
    Statement& prepare(const std::string& sql);
    // Runs SQL without parameters (schema, pragmas).
    void exec(const char* sql);
    // exec() that returns the SQLite result code instead of throwing (BEGIN under contention).
    int tryExec(const char* sql);
    std::int64_t pragmaInt(const char* sql);

    void setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }
    bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(int rc, const std::string& context) const;

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

}  // namespace localcloud::store
