#pragma once
// The documents administration writes for people and registers, in the shapes the terminal reads: one
// builder each, used by the demo seed, setup-branch and the other administration commands alike.
//
//   tx.set(db.doc("user-memberships/" + id), membershipDocument("EMP-0001", "org-demo", "suc-centro", {...}));

#include "cloud/value.h"

#include <string>
#include <vector>

namespace localcloud {

// A users document as sign-up writes it: no organisation, branch or employee id yet, active.
cloud::Map newUsersDocument(const std::string& uid, const std::string& email, const std::string& name,
                            const std::string& lastName);

// The registers and warehouses a membership gives its employee at its branch.
struct MembershipTools {
    std::string cash;  // the one cash register (an id, never a list)
    std::vector<std::string> debit, transfer, warehouses;
};

// "user-memberships/<employeeId>_<branchId>": the role "cashier" at the branch.
cloud::Map membershipDocument(const std::string& employeeId, const std::string& org, const std::string& branch,
                              const MembershipTools& tools, bool defaultBranch);

// A register document of the branch: kind "cash" (payment_form "efectivo", an empty cash breakdown),
// "card" ("tarjeta") or "transfer" ("transferencia"); the sale flags at their defaults.
cloud::Map registerDocument(const std::string& id, const std::string& org, const std::string& branch,
                            const std::string& description, const std::string& kind, bool requireCashBreakdown,
                            const cloud::Timestamp& now);

}  // namespace localcloud
