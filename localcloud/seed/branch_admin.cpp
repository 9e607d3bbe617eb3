/*
 * Runs three administrative changes, each as one transaction over the document store. An operation
 * first checks the shape of its ids, since they become parts of document paths, then hands
 * runTransaction a lambda that reads and checks what the request names before its first write; an
 * AdminError thrown there ends it with nothing written. The lambdas leave their outcome in locals
 * of the coroutine, captured by reference, and the coroutine returns it once the commit is
 * through.
 */
#include "localcloud/seed/branch_admin.h"

#include "localcloud/functions/fn_common.h"
#include "localcloud/seed/seed_documents.h"
#include "localcloud/seed/setup_branch.h"

namespace localcloud {

using cloud::Map;
using cloud::Value;

namespace {

// Ids are joined into paths such as "registers/" + id, so one holding a slash would name another
// document; `what` tells the administrator which argument was refused.
void requireId(const std::string& id, const std::string& what) {
    if (!isSinglePathSegment(id)) throw AdminError(what + " must be an id of [A-Za-z0-9_.-]: \"" + id + "\"");
}

// A field without text reads as "", so a branch with no orgId fails the comparison with a real
// organisation id.
std::string textOf(const cloud::DocumentSnapshot& d, const char* key) { return d.get(key).stringOr(""); }

// The branch, checked to be of the organisation; throws otherwise.
void requireBranchOf(cloud::Transaction& tx, cloud::Firestore& db, const std::string& branch, const std::string& org) {
    const cloud::DocumentSnapshot b = tx.get(db.doc("branches/" + branch));
    if (!b.exists()) throw AdminError("no branch " + branch);
    if (textOf(b, "orgId") != org) throw AdminError("branch " + branch + " is not of organisation " + org);
}

// A register of the branch (and the organisation); `cash`: one that takes cash.
void requireRegisterOf(cloud::Transaction& tx, cloud::Firestore& db, const std::string& id, const std::string& branch,
                       const std::string& org, bool cash) {
    const cloud::DocumentSnapshot r = tx.get(db.doc("registers/" + id));
    if (!r.exists())
        throw AdminError("no register " + id + " (corvane-cloud add-register " + id + " --branch " + branch +
                         " makes one)");
    if (textOf(r, "branchId") != branch || textOf(r, "orgId") != org)
        throw AdminError("register " + id + " is not of branch " + branch);
    // Asked last, once the register is known to be of the branch. grantMembership passes true for
    // the cashier's own register and false for the debit and transfer lists.
    if (cash && !fn::isCashRegister(r.data()))
        throw AdminError("register " + id + " does not take cash (give it as --debit or --transfer)");
}

}  // namespace

// The grant is taken by value because a coroutine's reference parameters may dangle after it
// suspends; the copy lives in the coroutine's frame, where the lambda below can refer to it. `db`
// must outlive the task.
QCoro::Task<std::vector<std::string>> grantMembership(cloud::Firestore& db, MembershipGrant g) {
    requireId(g.uid, "the user id");
    requireId(g.employeeId, "--employee-id");
    requireId(g.orgId, "--org");
    requireId(g.branchId, "--branch");
    requireId(g.cash, "--cash");
    for (const auto* list : {&g.debit, &g.transfer, &g.warehouses})
        for (const auto& id : *list) requireId(id, "an id");

    // One employee, one account: a membership is named by the employee id, and another account's would be
    // overwritten.
    const cloud::QuerySnapshot holders =
        co_await db.collection("users").where("employeerId", cloud::Op::Eq, g.employeeId).get();
    // A holder with the same uid is the account itself, so repeating a grant passes. The message
    // falls back to the document id when the holder has no email.
    for (const auto& holder : holders.docs())
        if (holder.id() != g.uid)
            throw AdminError("employee id " + g.employeeId + " is " + holder.get("email").stringOr(holder.id()) + "'s");

    std::vector<std::string> changes;
    auto write = [&db, &g, &changes](cloud::Transaction& tx) -> Value {
        // The lambda may be called again after a conflict; without the clear, a second attempt
        // would report its lines twice.
        changes.clear();
        if (!tx.get(db.doc("organizations/" + g.orgId)).exists()) throw AdminError("no organisation " + g.orgId);
        requireBranchOf(tx, db, g.branchId, g.orgId);
        requireRegisterOf(tx, db, g.cash, g.branchId, g.orgId, true);
        for (const auto* list : {&g.debit, &g.transfer})
            for (const auto& id : *list) requireRegisterOf(tx, db, id, g.branchId, g.orgId, false);
        for (const auto& id : g.warehouses) {
            const cloud::DocumentSnapshot w = tx.get(db.doc("warehouses/" + id));
            if (!w.exists()) throw AdminError("no warehouse " + id);
            if (textOf(w, "branchId") != g.branchId)
                throw AdminError("warehouse " + id + " is not of branch " + g.branchId);
        }

        const auto userRef = db.doc("users/" + g.uid);
        const cloud::DocumentSnapshot user = tx.get(userRef);
        // Empty means that no employee id was given yet. Another id is not replaced, as the
        // account's existing memberships are named by it.
        const std::string current = user.exists() ? textOf(user, "employeerId") : std::string();
        if (!current.empty() && current != g.employeeId)
            throw AdminError("the account already has employee id " + current);
        // What the user's sign-in reads first: the organisation (lastOrgUsed, else orgId) and the preferred
        // branch. Filled in where empty; an account that has them keeps them.
        Map fields;
        // Records a field and its report line together, or neither. With orgId "org-a" stored and
        // "org-b" granted, onlyWhenEmpty keeps "org-a"; with "org-b" stored already there is
        // nothing to write or tell.
        auto fill = [&](const char* key, const std::string& value, bool onlyWhenEmpty) {
            const std::string was = user.exists() ? textOf(user, key) : std::string();
            if (was == value || (onlyWhenEmpty && !was.empty())) return;
            fields.set(key, value);
            changes.push_back(std::string(key) + " = " + value);
        };
        // Overwriting is harmless here: the check above leaves the stored id either empty or equal
        // to the granted one.
        fill("employeerId", g.employeeId, false);
        fill("orgId", g.orgId, true);
        fill("lastOrgUsed", g.orgId, true);
        fill("branchId", g.branchId, true);
        if (!user.exists()) {
            // Without a users document `fill` saw empty texts, so its fields are laid over a
            // starting document and the whole is written at once.
            Map doc = newUsersDocument(g.uid, g.email, "", "");
            for (const auto& [k, v] : fields) doc.set(k, v);
            tx.set(userRef, std::move(doc));
        } else if (!fields.empty()) {
            // update changes the listed fields and leaves the rest of the document alone.
            tx.update(userRef, fields);
        }
        // One membership per employee and branch, as in "EMP-0002_suc-centro". set replaces the
        // document, so granting the same branch again puts the new register and warehouse lists in
        // place of the old ones instead of adding to them.
        tx.set(db.doc("user-memberships/" + g.employeeId + "_" + g.branchId),
               membershipDocument(g.employeeId, g.orgId, g.branchId,
                                  MembershipTools{g.cash, g.debit, g.transfer, g.warehouses}, g.defaultBranch));
        return {};
    };
    co_await db.runTransaction(write);
    co_return changes;
}

QCoro::Task<std::vector<std::string>> addRegister(cloud::Firestore& db, NewRegister reg) {
    requireId(reg.id, "the register id");
    requireId(reg.branchId, "--branch");
    if (reg.kind != "cash" && reg.kind != "card" && reg.kind != "transfer")
        throw AdminError("--kind must be cash, card or transfer");
    const std::string name = reg.name.empty() ? reg.id : reg.name;
    const cloud::Timestamp now = cloud::Timestamp::now();
    std::string org;
    // `name` and `now` are fixed before the transaction, so a repeated attempt writes the same
    // document; `org` is captured by reference because the line returned after the commit needs
    // it.
    auto write = [&db, &reg, &org, name, now](cloud::Transaction& tx) -> Value {
        const cloud::DocumentSnapshot branch = tx.get(db.doc("branches/" + reg.branchId));
        if (!branch.exists()) throw AdminError("no branch " + reg.branchId);
        org = textOf(branch, "orgId");
        if (org.empty()) throw AdminError("branch " + reg.branchId + " names no organisation");
        const auto ref = db.doc("registers/" + reg.id);
        // Read inside the transaction, so that two administrators adding the same id at once
        // cannot both succeed.
        if (tx.get(ref).exists()) throw AdminError("register " + reg.id + " exists already");
        tx.set(ref, registerDocument(reg.id, org, reg.branchId, name, reg.kind, reg.requireCashBreakdown, now));
        return {};
    };
    co_await db.runTransaction(write);
    co_return std::vector<std::string>{"registers/" + reg.id + ": " + name + " (" + reg.kind + ") en " + reg.branchId +
                                       " de " + org};
}

QCoro::Task<CatalogueCopy> copyCatalogue(cloud::Firestore& db, std::string from, std::string to) {
    requireId(from, "the branch to copy from");
    requireId(to, "the branch to copy to");
    if (from == to) throw AdminError("a branch's catalogue is its own already");
    // The source rows are queried once, ahead of the transaction; the two branches and the
    // target's rows are read inside it.
    const cloud::QuerySnapshot rows =
        co_await db.collection("branchInventory").where("branchId", cloud::Op::Eq, from).get();
    const cloud::Timestamp now = cloud::Timestamp::now();
    CatalogueCopy result;
    auto write = [&db, &rows, &result, from, to, now](cloud::Transaction& tx) -> Value {
        // The counts start again with each attempt, as the lines of grantMembership do.
        result = {};
        const cloud::DocumentSnapshot source = tx.get(db.doc("branches/" + from));
        const cloud::DocumentSnapshot target = tx.get(db.doc("branches/" + to));
        if (!source.exists()) throw AdminError("no branch " + from);
        if (!target.exists()) throw AdminError("no branch " + to);
        if (textOf(source, "orgId") != textOf(target, "orgId"))
            throw AdminError("branches " + from + " and " + to + " are of different organisations");
        // Every read before the first write.
        std::vector<std::pair<const cloud::DocumentSnapshot*, cloud::DocumentReference>> missing;
        for (const auto& row : rows.docs()) {
            const std::string product = row.get("productId").stringOr("");
            // A row whose product id cannot form a document id is passed over, counted neither as
            // kept nor as added.
            if (product.empty() || !isSinglePathSegment(to + "_" + product)) continue;
            const auto ref = db.doc("branchInventory/" + to + "_" + product);
            if (tx.get(ref).exists())
                ++result.kept;
            else
                missing.emplace_back(&row, ref);
        }
        for (const auto& [row, ref] : missing) {
            // The id is rebuilt for the target: product "prod-pan" copied to "suc-sur" becomes
            // "suc-sur_prod-pan".
            Map copy{{"id", ref.id()}, {"branchId", to}, {"productId", row->get("productId").stringOr("")}};
            // A key the source row lacks stays absent in the copy instead of becoming null.
            for (const char* key : {"categoryId", "active", "price", "minStock"})
                if (const Value* v = row->data().find(key)) copy.set(key, *v);
            copy.set("updatedAt", now);
            tx.set(ref, std::move(copy));
            ++result.added;
        }
        return {};
    };
    co_await db.runTransaction(write);
    co_return result;
}

}  // namespace localcloud
