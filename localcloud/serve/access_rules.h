#pragma once
// Who may read and write which documents through the served cloud (docs/local-cloud.md has the table).
// The embedded, in-process store has no such checks: there the functions are the guarded way in.
//
// A caller's reach comes from the store: users/<uid>.employeerId names the employee, and every
// user-memberships document of that employee adds its organisation, branch and assigned warehouses.
//
// Every read is decided from the request before it runs: a query by its filters and collection, a get, a
// document listener or a commit's precondition by its path and, when the path cannot prove the reach, by
// the stored document. A read that is not allowed is refused whole, whatever it would have found, and a
// missing document the path does not prove answers like a forbidden one; in an organisation's shared
// collections (catalogue, registers, branches) another organisation's document reads as missing, exactly
// like one that is not there. Nothing tells whether a document out of reach exists: a commit sees every
// document as a get would (sightOf) before its writes are weighed, so an update, a delete or a
// precondition answers a foreign document as it answers a missing one.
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

// What a caller may know of one document.
enum class Sight {
    Refused,  // nothing: the request is refused whole (permission-denied), whether the document exists or not
    Missing,  // that no document is there (also when one is, out of the caller's reach)
    Seen,     // the stored document
};

// What the caller may know of the document at `path`, `stored` being what the store holds there now. A
// get, a document listener and every read and write of a commit go by it.
Sight sightOf(const CallerScope& caller, const std::string& path, const std::optional<cloud::Map>& stored);

// A query of an organisation's shared collection that names no organisation and no branch is answered
// within the caller's organisations, as if it named them (a product looked up by its "id" field): to a
// member, another organisation's documents are not there. Anything else is left as it is.
void confineToReach(const CallerScope& caller, cloud::QuerySpec& query);

// Why the caller may not turn `before` (the document as the caller sees it) into `after` (either missing
// for a create or a delete); nothing when the write is allowed. A delete the table does not allow is
// refused whether or not the document exists.
std::optional<std::string> writeRefusal(const CallerScope& caller, const std::string& path,
                                        const std::optional<cloud::Map>& before,
                                        const std::optional<cloud::Map>& after);

}  // namespace localcloud::access
