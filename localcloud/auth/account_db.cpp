/*
 * Runs parameterised SQL for the account tables on a SQLite file or a PostgreSQL server, chosen by
 * the form of the address. Both classes lay out the schema in their constructors, so later calls
 * of run() can count on the tables. run() takes its values as text and gives rows of optional
 * text, with an SQL NULL as nullopt. A conflict is thrown as AccountConflict, other SQL failures
 * through unknown().
 */
#include "localcloud/auth/account_db.h"

#include "cloud/auth.h"
#include "localcloud/store/postgres_store.h"
#include "localcloud/store/sqlite_db.h"

#include <QScopeGuard>

#include <sqlite3.h>

#include <libpq-fe.h>
#include <mutex>
#include <unordered_map>

namespace localcloud {
namespace {

// The same layout on both databases (SQLite takes PostgreSQL's type names).
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS auth_accounts(uid text PRIMARY KEY, email text NOT NULL UNIQUE,
    password_hash text NOT NULL, disabled integer NOT NULL DEFAULT 0, created_at bigint NOT NULL,
    tokens_valid_after bigint NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS auth_refresh(token_sha256 text PRIMARY KEY, uid text NOT NULL,
    created_at bigint NOT NULL, revoked_at bigint);
CREATE INDEX IF NOT EXISTS auth_refresh_uid ON auth_refresh(uid);
CREATE TABLE IF NOT EXISTS auth_secret(id integer PRIMARY KEY, secret text NOT NULL);
)sql";

[[noreturn]] void unknown() { throw cloud::AuthException("unknown", "Error interno."); }

class SqliteAccountDb : public AccountDb {
public:
    explicit SqliteAccountDb(const std::string& path) {
        // The file has to exist first: the open flags lack SQLITE_OPEN_CREATE, so SQLite would
        // report an error for a missing one.
        store::createPrivateFile(path);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            unknown();
        }
        // Set before the schema runs, so that it too waits up to ten seconds for another
        // connection's lock.
        sqlite3_busy_timeout(db_, 10000);
        if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) unknown();
    }
    ~SqliteAccountDb() override {
        // Finalizes the statements first: sqlite3_close refuses a connection that still has some,
        // and members are destroyed only after this body.
        statements_.clear();
        sqlite3_close(db_);
    }

    std::vector<Row> run(const std::string& sql, const std::vector<std::string>& params) override {
        std::lock_guard lock(mutex_);
        // Every token a function call carries is checked here: its statements are prepared once.
        auto& kept = statements_[sql];
        // operator[] has put in an empty entry for new SQL text; a failed prepare takes it out
        // again. The text is the key, so values belong in params, or each new one would add a
        // statement.
        if (!kept) {
            sqlite3_stmt* made = nullptr;
            if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &made, nullptr) != SQLITE_OK) {
                statements_.erase(sql);
                unknown();
            }
            kept.reset(made);
        }
        sqlite3_stmt* st = kept.get();
        // Runs on the throwing paths too. A kept statement that is not reset refuses new bindings,
        // and a reset alone leaves the old values bound.
        const auto guard = qScopeGuard([st] {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        });
        for (std::size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                              SQLITE_TRANSIENT);
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) return rows;
            // The low byte is the primary code: a unique violation may come as 2067, and 2067 &
            // 0xff is 19, SQLITE_CONSTRAINT.
            if ((rc & 0xff) == SQLITE_CONSTRAINT) throw AccountConflict("constraint");
            if (rc != SQLITE_ROW) unknown();
            Row row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* p = sqlite3_column_text(st, c);
                if (p)
                    row.emplace_back(std::string(reinterpret_cast<const char*>(p),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
                else
                    row.emplace_back(std::nullopt);
            }
            rows.push_back(std::move(row));
        }
    }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
    };
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, Finalize>> statements_;
};

class PostgresAccountDb : public AccountDb {
public:
    explicit PostgresAccountDb(std::string conninfo) : conninfo_(std::move(conninfo)) {
        connect();
        // Two servers starting at once must not both lay out the tables.
        run("SELECT pg_advisory_lock(77104214)", {});
        // PQexecParams, which run() uses, takes a single command, hence PQexec for the whole
        // schema. The outcome is kept in ok so that the unlock comes before the throw.
        PGresult* r = PQexec(conn_, kSchema);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        run("SELECT pg_advisory_unlock(77104214)", {});
        if (!ok) unknown();
    }
    ~PostgresAccountDb() override { PQfinish(conn_); }

    std::vector<Row> run(const std::string& sql, const std::vector<std::string>& params) override {
        // A failed reset is not checked here: the query after it then fails and ends in unknown().
        if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
        std::unique_ptr<PGresult, void (*)(PGresult*)> guard(r, PQclear);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            // 23505 is PostgreSQL's unique violation; state is null when the error did not come
            // from the server.
            if (state && std::string(state) == "23505") throw AccountConflict("constraint");
            unknown();
        }
        std::vector<Row> rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            Row row;
            for (int c = 0; c < PQnfields(r); ++c) {
                if (PQgetisnull(r, i, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(std::string(PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c))));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    void connect() {
        conn_ = PQconnectdb(conninfo_.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            PQfinish(conn_);
            conn_ = nullptr;
            unknown();
        }
        PGresult* r = PQexec(conn_, "SET client_min_messages = warning");
        PQclear(r);
    }

    std::string conninfo_;
    PGconn* conn_ = nullptr;
};

}  // namespace

// An address that isPostgresAddress turns down is used as a SQLite file path. Opening errors come
// as exceptions, not as a null pointer.
std::unique_ptr<AccountDb> openAccountDb(const std::string& address) {
    if (isPostgresAddress(address)) return std::make_unique<PostgresAccountDb>(address);
    return std::make_unique<SqliteAccountDb>(address);
}

}  // namespace localcloud
