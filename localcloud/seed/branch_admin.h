#pragma once
// Administration of who works at a branch and with which registers, for `corvane-cloud`: a cashier's
// membership, a new register of an existing branch, and the catalogue of a new branch. Each checks what it
// names against the store (an unknown organisation, branch, register or warehouse is refused, nothing being
// written) and tells, line by line, what it changed.
//
//   const auto lines = co_await localcloud::grantMembership(db, {.uid = account.uid, .email = account.email,
//       .employeeId = "EMP-0002", .orgId = "org-demo", .branchId = "suc-centro", .cash = "caja-2"});

#include "cloud/firestore.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace localcloud {

// A request the store cannot take as it stands (an unknown id, a register of another branch, ...).
class AdminError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct MembershipGrant {
    std::string uid;    // the account's
    std::string email;  // written into a users document made here
    std::string employeeId;
    std::string orgId;
    std::string branchId;
    std::string cash;  // the cash register the cashier charges at
    std::vector<std::string> debit, transfer, warehouses;
    bool defaultBranch = false;
};

// Gives the account the cashier role at a branch of an organisation, with its registers and warehouses:
// the organisation, the branch (of that organisation), each register (of that branch; `cash` a cash
// register) and each warehouse (of that branch) must exist, and the employee id may be no other account's.
// The users document gets the employee id, and
// the organisation and the branch where it has none yet, so that the account signs in at once; one that
// has them keeps them. Returns what changed, one Spanish line each.
QCoro::Task<std::vector<std::string>> grantMembership(cloud::Firestore& db, MembershipGrant grant);

struct NewRegister {
    std::string id;
    std::string branchId;
    std::string name;                   // its description; empty: the id
    std::string kind = "cash";          // "cash", "card" or "transfer"
    bool requireCashBreakdown = false;  // a cash register counting cash by denominations
};

// Adds a register to an existing branch, of the branch's organisation. Refuses an id that is taken.
QCoro::Task<std::vector<std::string>> addRegister(cloud::Firestore& db, NewRegister reg);

// Gives branch `to` the catalogue of branch `from` (same organisation): each of `from`'s branch-inventory
// rows as a row of `to` (availability, price, category, minimum stock; no stock of its own). Rows `to`
// already has stay as they are. Returns the number of rows added and kept.
struct CatalogueCopy {
    int added = 0;
    int kept = 0;
};
QCoro::Task<CatalogueCopy> copyCatalogue(cloud::Firestore& db, std::string from, std::string to);

}  // namespace localcloud
