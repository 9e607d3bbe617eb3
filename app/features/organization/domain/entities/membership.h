#pragma once
// A user's membership of one branch: a document of "user-memberships" whose id is the employee id, "_"
// and the branch id. The profile function hands the same shape to the terminal.

#include "cloud/value.h"

#include <string>
#include <vector>

struct Membership {
    std::string id;
    std::string employeeId;
    std::string orgId;
    std::string branchId;
    std::vector<std::string> roles;
    cloud::Map registers;  // "cash": one id; "debit", "transfer": lists of ids (or one id)
    std::vector<std::string> assignedWarehouses;
    bool defaultBranch = false;

    static std::string documentId(const std::string& employeeId, const std::string& branchId) {
        return employeeId + "_" + branchId;
    }

    // Ids are read in their text form (missing gives empty text); "roles" and "assignedWarehouses" must
    // be lists when present and "registers" a map, else EntityReadError.
    static Membership fromJson(const cloud::Map& json);
    cloud::Map toJson() const;
    bool hasRole(const std::string& role) const;
};
