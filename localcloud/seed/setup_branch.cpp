/*
 * Sets up a branch with its warehouse, three registers and one user's membership in a single
 * transaction. setupBranch checks the ids it was given, derives the other ids from the branch id,
 * then runs a lambda that does all its transaction reads and refusals first and queues its writes
 * last. The result object is filled by that lambda through a reference and returned once the
 * transaction has been awaited.
 */
#include "localcloud/seed/setup_branch.h"

#include "localcloud/seed/seed_documents.h"

#include <regex>

namespace localcloud {

using cloud::List;
using cloud::Map;
using cloud::Value;

bool isSinglePathSegment(const std::string& id) {
    static const std::regex re("[A-Za-z0-9_.-]{1,128}");
    // regex_match must match the whole string, so "suc/norte" fails on its slash and cannot add a
    // path level. "." and ".." do pass the pattern, hence the two extra comparisons.
    return std::regex_match(id, re) && id != "." && id != "..";
}

namespace {

void requireId(const std::string& id, const char* what) {
    if (!isSinglePathSegment(id))
        throw SetupBranchError(std::string(what) + " must be one path segment of [A-Za-z0-9_.-]: \"" + id + "\"");
}

}  // namespace

// The options are taken by value so that they live in the coroutine frame, where the lambda's
// reference to them stays valid across the co_await. The database is only referenced and must
// outlive the task.
QCoro::Task<SetupBranchResult> setupBranch(cloud::Firestore& db, SetupBranchOptions o) {
    requireId(o.uid, "the user id");
    requireId(o.branchId, "--branch");
    // An empty organisation or employee id is a request for the default, so it is not checked
    // here. The value finally chosen is checked inside the transaction, since it may come from the
    // stored user.
    if (!o.orgId.empty()) requireId(o.orgId, "--org");
    if (!o.employeeId.empty()) requireId(o.employeeId, "--employee-id");

    SetupBranchResult r;
    r.branchId = o.branchId;
    // The suffixes give fixed ids: branch "suc-norte" gets warehouse "suc-norte-almacen" and cash
    // register "suc-norte-caja".
    r.warehouseId = o.branchId + "-almacen";
    r.cashRegisterId = o.branchId + "-caja";
    r.cardRegisterId = o.branchId + "-tarjeta";
    r.transferRegisterId = o.branchId + "-transferencia";
    const std::string name = o.branchName.empty() ? o.branchId : o.branchName;
    // Taken once, outside the lambda, so the branch and its registers carry the same time.
    const cloud::Timestamp now = cloud::Timestamp::now();

    auto write = [&db, &o, &r, name, now](cloud::Transaction& tx) -> Value {
        const auto user = db.doc("users/" + o.uid);
        const cloud::DocumentSnapshot userSnap = tx.get(user);
        if (!userSnap.exists()) throw SetupBranchError("the account has no users document");
        const std::string userOrg = userSnap.get("orgId").stringOr("");
        r.orgId = o.orgId.empty() ? userOrg : o.orgId;
        if (r.orgId.empty()) throw SetupBranchError("the user belongs to no organisation; give --org");
        requireId(r.orgId, "the organisation id");
        // A user without an organisation may join the one given, and gets its orgId below. A user
        // of "org-1" with --org "org-2" is refused.
        if (!userOrg.empty() && userOrg != r.orgId)
            throw SetupBranchError("the user belongs to organisation " + userOrg + ", not " + r.orgId);
        if (!tx.get(db.doc("organizations/" + r.orgId)).exists()) throw SetupBranchError("no organisation " + r.orgId);
        if (tx.get(db.doc("branches/" + r.branchId)).exists())
            throw SetupBranchError("branch " + r.branchId + " exists already");
        // tx.set replaces a whole document, so a register that already has one of these ids must
        // stop the setup before the first write.
        for (const std::string& id : {r.cashRegisterId, r.cardRegisterId, r.transferRegisterId})
            if (tx.get(db.doc("registers/" + id)).exists())
                throw SetupBranchError("register " + id + " exists already");
        // An account that works at a branch already stays there unless the administrator asks to move it:
        // its sign-ins would land on the new, empty branch.
        const std::string homeBranch = userSnap.get("branchId").stringOr("");
        // This flag decides three things together: what keptBranch reports, the last argument of
        // the membership, and whether the user's branchId changes.
        const bool home = homeBranch.empty() || o.moveUser;
        r.keptBranch = home ? std::string() : homeBranch;
        const std::string current = userSnap.get("employeerId").stringOr("");
        if (!current.empty() && !o.employeeId.empty() && current != o.employeeId)
            throw SetupBranchError("the account already has employee id " + current);
        // The stored id wins, then the option, then one made from the first 12 characters of the
        // uid: "abcdefghijklmnop" gives "EMP-abcdefghijkl". A shorter uid is used whole.
        r.employeeId = !current.empty() ? current : !o.employeeId.empty() ? o.employeeId : "EMP-" + o.uid.substr(0, 12);
        // A stored or derived id has not been checked yet, and it becomes part of the membership's
        // document path.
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
               registerDocument(r.cashRegisterId, r.orgId, r.branchId, "Caja " + name, "cash", false, now));
        tx.set(db.doc("registers/" + r.cardRegisterId),
               registerDocument(r.cardRegisterId, r.orgId, r.branchId, "Terminal tarjeta", "card", false, now));
        tx.set(db.doc("registers/" + r.transferRegisterId),
               registerDocument(r.transferRegisterId, r.orgId, r.branchId, "Transferencias", "transfer", false, now));
        // The document id is "<employee>_<branch>". The access rules rely on that prefix to tell a
        // caller's own missing membership from someone else's.
        tx.set(
            db.doc("user-memberships/" + r.employeeId + "_" + r.branchId),
            membershipDocument(
                r.employeeId, r.orgId, r.branchId,
                MembershipTools{r.cashRegisterId, {r.cardRegisterId}, {r.transferRegisterId}, {r.warehouseId}}, home));
        Map fields;
        // Records a field only when its value differs from the stored one, so the update and the
        // reported changes stay in step.
        auto change = [&](const char* key, const std::string& value) {
            if (userSnap.get(key).stringOr("") == value) return;
            fields.set(key, value);
            r.changes.push_back(std::string(key) + " = " + value);
        };
        change("employeerId", r.employeeId);
        if (userOrg.empty()) change("orgId", r.orgId);
        // An organisation the user last worked in is kept; only an empty one is filled.
        if (userSnap.get("lastOrgUsed").stringOr("").empty()) change("lastOrgUsed", r.orgId);
        if (home) change("branchId", r.branchId);
        if (!fields.empty()) tx.update(user, std::move(fields));
        return {};
    };
    // An exception thrown in the lambda leaves through this await, so the result is returned only
    // after success.
    co_await db.runTransaction(write);
    co_return r;
}

}  // namespace localcloud
