// getUserProfile: the caller's user record, memberships and organisations, for the terminal's rights rules.
// The caller is identified by the verified token but not judged here: the terminal applies the rules.
#include "cloud/value_json.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/functions/function_registry.h"

#include <algorithm>
#include <set>

namespace localcloud {

namespace {

// A value of another type, such as a number, counts as missing and gives null; textOr does the
// same with its fallback.
Json textOrNull(const cloud::Value& v) {
    if (v.isString()) return v.asString();
    return nullptr;
}

std::string textOr(const cloud::Value& v, std::string fallback) {
    return v.isString() ? v.asString() : std::move(fallback);
}

// A membership as the terminal reads it: the seven keys, values as stored.
Json membershipJson(const cloud::DocumentSnapshot& doc) {
    Json m = Json::object();
    m["id"] = doc.id();
    for (const char* key : {"orgId", "branchId", "roles", "registers", "assignedWarehouses", "defaultBranch"}) {
        // A field that reads as null is left out, so the terminal meets a missing key rather than
        // a null one.
        const cloud::Value& v = doc.get(key);
        if (!v.isNull()) m[key] = cloud::toJson(v);
    }
    return m;
}

}  // namespace

// Each read takes its key from the one before: the uid finds the user document, its employee id
// finds the memberships, and their orgId values find the organisations.
QCoro::Task<FunctionReply> getUserProfile(FunctionContext ctx, Json /*body*/) {
    const std::string uid = ctx.caller.uid;
    const cloud::DocumentSnapshot userDoc = co_await ctx.db.collection("users").doc(uid).get();
    if (!userDoc.exists()) co_return ctx.failure(404, "Perfil no encontrado.");

    const auto account = ctx.auth.findByUid(uid);
    // A uid without an account counts as disabled: the profile is still sent, but with "active"
    // false.
    const bool enabled = account && !account->disabled;
    const std::string accountEmail = account ? account->email : ctx.caller.email;
    const cloud::Value& storedEmail = userDoc.get("email");
    // The user document keeps this id under "employeerId", while the memberships queried below
    // keep it under "employeeId".
    const std::string employeeId = textOr(userDoc.get("employeerId"), "");

    Json user = Json::object();
    user["uid"] = uid;
    // The stored email wins if it is non-empty text, then the account's, and the token's only when
    // there is no account.
    user["email"] = storedEmail.isString() && !storedEmail.asString().empty() ? storedEmail.asString() : accountEmail;
    user["firstname"] = textOr(userDoc.get("name"), "");
    user["lastname"] = textOr(userDoc.get("lastName"), "");
    user["lastOrgUsed"] = textOrNull(userDoc.get("lastOrgUsed"));
    user["orgId"] = textOrNull(userDoc.get("orgId"));
    user["branchId"] = textOrNull(userDoc.get("branchId"));
    user["employeeId"] = employeeId;
    const cloud::Value& active = userDoc.get("active");
    // A missing or non-boolean "active" gives false, whatever the account says.
    user["active"] = active.isBool() && active.asBool() && enabled;

    Json memberships = Json::array();
    std::vector<std::string> orgIds;
    // Without an employee id no query is made, and both memberships and orgs go out as empty
    // arrays.
    if (!employeeId.empty()) {
        const cloud::Value employee(employeeId);
        const cloud::QuerySnapshot snap =
            co_await ctx.db.collection("user-memberships").where("employeeId", cloud::Op::Eq, employee).get();
        std::vector<cloud::DocumentSnapshot> docs = snap.docs();
        // Sorting by document id fixes the order of the memberships, and with it the order of
        // orgs, which follows first appearance.
        std::sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
        for (const auto& doc : docs) {
            memberships.push_back(membershipJson(doc));
            const cloud::Value& org = doc.get("orgId");
            // Memberships in organisations A, B, A give the list A, B, so each organisation is
            // read once.
            if (org.isString() && !org.asString().empty() &&
                std::find(orgIds.begin(), orgIds.end(), org.asString()) == orgIds.end())
                orgIds.push_back(org.asString());
        }
    }

    Json orgs = Json::array();
    for (const auto& orgId : orgIds) {
        cloud::DocumentSnapshot org;
        try {
            org = co_await ctx.db.collection("organizations").doc(orgId).get();
        } catch (const cloud::Exception&) {
            continue;  // an id that is no document path names no organisation
        }
        // The organisation is dropped from orgs, but the membership that names it stays in the
        // reply.
        if (!org.exists()) continue;
        Json entry = Json::object();
        entry["id"] = orgId;
        entry["name"] = textOr(org.get("name"), "");
        orgs.push_back(std::move(entry));
    }

    Json profile = Json::object();
    profile["user"] = std::move(user);
    profile["memberships"] = std::move(memberships);
    Json reply = Json::object();
    reply["success"] = true;
    reply["profile"] = std::move(profile);
    reply["orgs"] = std::move(orgs);
    co_return FunctionReply::ok(std::move(reply));
}

}  // namespace localcloud
