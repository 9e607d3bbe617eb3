#pragma once
// Gives an existing organisation a working branch for one user: the branch, a warehouse, a cash, a card
// and a transfer register, and the user's "cashier" membership, written in one transaction. This is how an
// administrator completes a user who created an organisation on the terminal. A user who works at a branch
// already keeps it as their home branch (where every sign-in lands) unless moveUser asks otherwise; the
// result lists what changed in their users document. The branch starts without a catalogue
// (branch_admin.h: copyCatalogue gives it another branch's).
//
//   auto r = co_await localcloud::setupBranch(db, {.uid = account.uid, .orgId = "org-1", .branchId = "suc-norte"});

#include "cloud/firestore.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace localcloud {

struct SetupBranchOptions {
    std::string uid;         // the user's account (its "users" document must exist)
    std::string orgId;       // empty: the user's organisation
    std::string branchId;    // one path segment of [A-Za-z0-9_.-]
    std::string branchName;  // empty: the branch id
    std::string employeeId;  // empty: the user's, else one made from the uid
    bool moveUser = false;   // make the new branch the user's home branch even when they have one
};

struct SetupBranchResult {
    std::string orgId, branchId, employeeId, warehouseId, cashRegisterId, cardRegisterId, transferRegisterId;
    std::vector<std::string> changes;  // "<key> = <value>" for each field of the users document written
    std::string keptBranch;            // the home branch the user kept (empty when the new one is it)
};

class SetupBranchError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Whether an id can name a document: one path segment of letters, digits, "_", "." and "-" (not "." or "..").
bool isSinglePathSegment(const std::string& id);

// Throws SetupBranchError for a bad id, a missing user or organisation, a user of another organisation,
// or a branch that exists already; nothing is written then.
QCoro::Task<SetupBranchResult> setupBranch(cloud::Firestore& db, SetupBranchOptions options);

}  // namespace localcloud
