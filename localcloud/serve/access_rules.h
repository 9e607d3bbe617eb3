#pragma once
// Who may read and write which documents through the served cloud (docs/architecture.md has the table).
// The embedded, in-process store has no such checks: there the functions are the guarded way in.
//
// A caller's reach comes from the store: users/<uid>.employeerId names the employee, and every
// user-memberships document of that employee adds its organisation and branch.

#include "cloud/document_backend.h"
#include "cloud/value.h"

#include <optional>
#include <set>
#include <string>

namespace localcloud::access {

struct CallerScope {
    std::string uid;
    std::string employeeId;
    std::set<std::string> orgs;
    std::set<std::string> branches;
};

// Reads the caller's users document and memberships.
CallerScope loadScope(cloud::DocumentBackend& store, const std::string& uid);

// Whether the caller may read the document at `path` holding `data`.
bool mayRead(const CallerScope& caller, const std::string& path, const cloud::Map& data);

// Why the caller may not turn `before` into `after` (either missing for a create or a delete); nothing
// when the write is allowed.
std::optional<std::string> writeRefusal(const CallerScope& caller, const std::string& path,
                                        const std::optional<cloud::Map>& before, const std::optional<cloud::Map>& after);

// Collections that only the cloud functions write.
bool isFunctionOwned(const std::string& collection);

}  // namespace localcloud::access
