#pragma once
// The tables of the authentication provider, in the store itself: the SQLite store file or the PostgreSQL
// database, so that every server of one store accepts the same accounts. One connection of the provider's
// own, never the document store's.
//
//   auto db = localcloud::openAccountDb("postgresql://corvane@127.0.0.1/corvane");   // or a store file
//   auto rows = db->run("SELECT uid FROM auth_accounts WHERE email = $1", {email});
//
// Statements use $1, $2, ... for their parameters on both databases (SQLite numbers "$1" first, "$2"
// second when they first appear in that order); every parameter and every column travels as text.
// Not thread-safe: the provider serialises its calls.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace localcloud {

// A row would break a UNIQUE or PRIMARY KEY constraint.
struct AccountConflict : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AccountDb {
public:
    using Row = std::vector<std::optional<std::string>>;  // nothing for NULL
    virtual ~AccountDb() = default;
    // Runs one statement; the rows it returns. Throws AccountConflict, or cloud::AuthException("unknown").
    virtual std::vector<Row> run(const std::string& sql, const std::vector<std::string>& params = {}) = 0;
};

// Opens the tables of a store address ("postgresql://..." or an SQLite file), laying them out when missing.
// A new SQLite file is created readable by its owner only (it holds password hashes and the signing
// secret); an existing one is made so. Throws cloud::AuthException("unknown") when it cannot be opened.
std::unique_ptr<AccountDb> openAccountDb(const std::string& address);

}  // namespace localcloud
