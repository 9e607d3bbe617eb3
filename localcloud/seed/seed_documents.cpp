/*
 * Builds the field maps for user, membership and register documents in memory; storing them, and
 * choosing the path, is left to the caller. The builders share no state and check none of their
 * arguments. Fields without a value yet are still present, holding a default Value() or an empty
 * container.
 */
#include "localcloud/seed/seed_documents.h"

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// Keeps order and duplicates; an empty vector gives an empty list.
List texts(const std::vector<std::string>& ids) {
    List out;
    for (const auto& id : ids) out.emplace_back(id);
    return out;
}

}  // namespace

Map newUsersDocument(const std::string& uid, const std::string& email, const std::string& name,
                     const std::string& lastName) {
    return Map{
        {"uid", uid},
        {"email", email},
        {"name", name},
        {"lastName", lastName},
        {"orgId", ""},
        {"branchId", Value()},
        {"cajaId", Value()},
        {"employeerId", ""},
        {"active", true},
        {"lastOrgUsed", Value()},
        {"roles", List{}},
        {"registers", Value()},
        {"assignedWarehouses", List{}},
        {"defaultWarehouseId", Value()},
        {"defaultRegisterId", Value()},
        {"warehouseNames", Map{}},
        {"registerNames", Map{}},
    };
}

Map membershipDocument(const std::string& employeeId, const std::string& org, const std::string& branch,
                       const MembershipTools& tools, bool defaultBranch) {
    // "EMP-0001" at "suc-centro" gives "EMP-0001_suc-centro", so an employee has a separate
    // membership for each branch.
    const std::string id = employeeId + "_" + branch;
    return Map{
        {"id", id},
        {"employeeId", employeeId},
        {"orgId", org},
        {"branchId", branch},
        {"roles", List{"cashier"}},
        {"registers", Map{{"cash", tools.cash}, {"debit", texts(tools.debit)}, {"transfer", texts(tools.transfer)}}},
        {"assignedWarehouses", texts(tools.warehouses)},
        {"defaultBranch", defaultBranch},
    };
}

Map registerDocument(const std::string& id, const std::string& org, const std::string& branch,
                     const std::string& description, const std::string& kind, bool requireCashBreakdown,
                     const cloud::Timestamp& now) {
    const bool cash = kind == "cash";
    // Any kind other than "cash" and "card" falls through to "transferencia", while `type` stores
    // the text as given.
    const std::string paymentForm = cash ? "efectivo" : kind == "card" ? "tarjeta" : "transferencia";
    // Starting count for each denomination; used only for a cash register, the others get a
    // default Value().
    const Map zeros{{"bill1000", 0}, {"bill500", 0}, {"bill200", 0}, {"bill100", 0}, {"bill50", 0}, {"bill20", 0},
                    {"coin10", 0},   {"coin5", 0},   {"coin2", 0},   {"coin1", 0},   {"dollar1", 0}};
    // The breakdown requirement is combined with `cash`: a "card" register asked for with true
    // still stores false. Both timestamps come from the same `now`, so building the document again
    // to replace a stored one also resets its creation time.
    return Map{{"id", id},
               {"orgId", org},
               {"branchId", branch},
               {"description", description},
               {"payment_form", paymentForm},
               {"type", kind},
               {"createdAt", now},
               {"lastUpdated", now},
               {"cashBreakdown", cash ? Value(zeros) : Value()},
               {"limite", Value()},
               {"isDriveThru", false},
               {"llevarPorDefault", false},
               {"showOutOfStock", true},
               {"isHub", false},
               {"requireCashBreakdown", cash && requireCashBreakdown},
               {"isCash", cash}};
}

}  // namespace localcloud
