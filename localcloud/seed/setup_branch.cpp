#include "localcloud/seed/setup_branch.h"

#include <regex>

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;

bool isSinglePathSegment(const std::string& id) {
    static const std::regex re("[A-Za-z0-9_.-]{1,128}");
    return std::regex_match(id, re) && id != "." && id != "..";
}

namespace {

void requireId(const std::string& id, const char* what) {
    if (!isSinglePathSegment(id))
        throw SetupBranchError(std::string(what) + " must be one path segment of [A-Za-z0-9_.-]: \"" + id + "\"");
}

Map registerDoc(const std::string& id, const std::string& org, const std::string& branch,
                const std::string& description, const std::string& kind, const std::string& paymentForm, bool cash,
                const cloud::Timestamp& now) {
    const Map zeros{{"bill1000", 0}, {"bill500", 0}, {"bill200", 0}, {"bill100", 0}, {"bill50", 0}, {"bill20", 0},
                    {"coin10", 0},   {"coin5", 0},   {"coin2", 0},   {"coin1", 0},   {"dollar1", 0}};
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
               {"requireCashBreakdown", false},
               {"isCash", cash}};
}

}  // namespace

QCoro::Task<SetupBranchResult> setupBranch(cloud::Firestore& db, SetupBranchOptions o) {
    requireId(o.uid, "the user id");
    requireId(o.branchId, "--branch");
    if (!o.orgId.empty()) requireId(o.orgId, "--org");
    if (!o.employeeId.empty()) requireId(o.employeeId, "--employee-id");

    SetupBranchResult r;
    r.branchId = o.branchId;
    r.warehouseId = o.branchId + "-almacen";
    r.cashRegisterId = o.branchId + "-caja";
    r.cardRegisterId = o.branchId + "-tarjeta";
    r.transferRegisterId = o.branchId + "-transferencia";
    const std::string name = o.branchName.empty() ? o.branchId : o.branchName;
    const cloud::Timestamp now = cloud::Timestamp::now();

    auto write = [&db, &o, &r, name, now](cloud::Transaction& tx) -> Value {
        const auto user = db.doc("users/" + o.uid);
        const cloud::DocumentSnapshot userSnap = tx.get(user);
        if (!userSnap.exists()) throw SetupBranchError("the account has no users document");
        const std::string userOrg = userSnap.get("orgId").stringOr("");
        r.orgId = o.orgId.empty() ? userOrg : o.orgId;
        if (r.orgId.empty()) throw SetupBranchError("the user belongs to no organisation; give --org");
        requireId(r.orgId, "the organisation id");
        if (!userOrg.empty() && userOrg != r.orgId)
            throw SetupBranchError("the user belongs to organisation " + userOrg + ", not " + r.orgId);
        if (!tx.get(db.doc("organizations/" + r.orgId)).exists()) throw SetupBranchError("no organisation " + r.orgId);
        if (tx.get(db.doc("branches/" + r.branchId)).exists())
            throw SetupBranchError("branch " + r.branchId + " exists already");
        for (const std::string& id : {r.cashRegisterId, r.cardRegisterId, r.transferRegisterId})
            if (tx.get(db.doc("registers/" + id)).exists())
                throw SetupBranchError("register " + id + " exists already");
        const std::string current = userSnap.get("employeerId").stringOr("");
        if (!current.empty() && !o.employeeId.empty() && current != o.employeeId)
            throw SetupBranchError("the account already has employee id " + current);
        r.employeeId = !current.empty() ? current : !o.employeeId.empty() ? o.employeeId : "EMP-" + o.uid.substr(0, 12);
        requireId(r.employeeId, "the employee id");

        tx.set(db.doc("branches/" + r.branchId), Map{{"id", r.branchId},
                                                     {"orgId", r.orgId},
                                                     {"name", name},
                                                     {"description", ""},
                                                     {"imageUrl", ""},
                                                     {"location", Value()},
                                                     {"phoneNumber", Value()},
                                                     {"email", Value()},
                                                     {"website", Value()},
                                                     {"latitude", 0.0},
                                                     {"longitude", 0.0},
                                                     {"timestamp", now},
                                                     {"isOpen", true},
                                                     {"defaultWarehouseId", r.warehouseId},
                                                     {"defaultRegisterId", r.cashRegisterId}});
        tx.set(db.doc("warehouses/" + r.warehouseId), Map{{"id", r.warehouseId},
                                                          {"orgId", r.orgId},
                                                          {"branchId", r.branchId},
                                                          {"name", "Almacén " + name},
                                                          {"displayName", "Almacén " + name}});
        tx.set(db.doc("registers/" + r.cashRegisterId),
               registerDoc(r.cashRegisterId, r.orgId, r.branchId, "Caja " + name, "cash", "efectivo", true, now));
        tx.set(db.doc("registers/" + r.cardRegisterId),
               registerDoc(r.cardRegisterId, r.orgId, r.branchId, "Terminal tarjeta", "card", "tarjeta", false, now));
        tx.set(db.doc("registers/" + r.transferRegisterId),
               registerDoc(r.transferRegisterId, r.orgId, r.branchId, "Transferencias", "transfer", "transferencia",
                           false, now));
        const std::string membershipId = r.employeeId + "_" + r.branchId;
        tx.set(db.doc("user-memberships/" + membershipId),
               Map{{"id", membershipId},
                   {"employeeId", r.employeeId},
                   {"orgId", r.orgId},
                   {"branchId", r.branchId},
                   {"roles", List{"cashier"}},
                   {"registers", Map{{"cash", r.cashRegisterId},
                                     {"debit", List{r.cardRegisterId}},
                                     {"transfer", List{r.transferRegisterId}}}},
                   {"assignedWarehouses", List{r.warehouseId}},
                   {"defaultBranch", true}});
        Map fields;
        fields.set("employeerId", r.employeeId);
        fields.set("orgId", r.orgId);
        fields.set("lastOrgUsed", r.orgId);
        fields.set("branchId", r.branchId);
        tx.update(user, std::move(fields));
        return {};
    };
    co_await db.runTransaction(write);
    co_return r;
}

}  // namespace localcloud
