#pragma once
// Who may read and write which documents through the served cloud (docs/local-cloud.md has the table).
// The embedded, in-process store has no such checks: there the functions are the guarded way in.
//
// A caller's reach comes from the store: users/<uid>.employeerId names the employee, and every
// user-memberships document of that employee adds its organisation, branch and assigned warehouses.
//
// Every read is decided from the request before it runs: a query by its filters and collection, a get or a
// document listener by its path or, when the path cannot prove the reach, by the stored document. A read
// that is not allowed is refused whole, whatever it would have found, and a missing document the path
// does not prove answers like a forbidden one: nothing tells whether a document out of reach exists.
// Writes are decided field by field against a fixed table (collection x fields x who); anything else is
// written only by the functions or by administration.

#include "cloud/document_backend.h"
#include "cloud/value.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace localcloud::access {

struct CallerScope {
    std::string uid;
    std::string employeeId;
    std::set<std::string> orgs;
    std::set<std::string> branches;
    std::set<std::string> warehouses;
};

// Reads one stored document (a register or warehouse a query names); nothing when it is missing.
using Lookup = std::function<std::optional<cloud::Map>(const std::string& path)>;

// Reads the caller's users document and memberships.
CallerScope loadScope(cloud::DocumentBackend& store, const std::string& uid);

// Why the caller may not run this query (or listen to it); nothing when its filters confine it to the
// caller's reach. `lookup` resolves a register or warehouse the filters name.
std::optional<std::string> queryRefusal(const CallerScope& caller, const cloud::QuerySpec& query, const Lookup& lookup);

// Why the caller may not get (or listen to) the document at `path`, `stored` being what the store holds
// there now; nothing when allowed.
std::optional<std::string> getRefusal(const CallerScope& caller, const std::string& path,
                                      const std::optional<cloud::Map>& stored);

// Whether the caller may read the document at `path` holding `data`.
bool mayRead(const CallerScope& caller, const std::string& path, const cloud::Map& data);

// Why the caller may not turn `before` into `after` (either missing for a create or a delete); nothing
// when the write is allowed.
std::optional<std::string> writeRefusal(const CallerScope& caller, const std::string& path,
                                        const std::optional<cloud::Map>& before,
                                        const std::optional<cloud::Map>& after);

}  // namespace localcloud::access
