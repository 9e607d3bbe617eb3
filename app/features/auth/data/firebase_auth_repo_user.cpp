// The AppUser built from the profile function's reply.
#include "features/auth/data/firebase_auth_repo.h"

#include "platform/log.h"

using corvane::log::console;
using profiletext::textAt;
using profiletext::textOf;

namespace {

std::string orNull(const std::optional<std::string>& s) { return s ? *s : "null"; }

// The texts of a list value; a present value that is not a list is a failure; none gives an empty list.
std::vector<std::string> textsOfList(const cloud::Value& v, const char* what, bool dropEmpty) {
    std::vector<std::string> out;
    if (v.isNull()) return out;
    if (!v.isList()) throw std::runtime_error(std::string("type '") + what + "' is not a list");
    for (const auto& e : v.asList()) {
        if (e.isNull()) continue;
        std::string text = e.isString() ? e.asString() : e.toDisplayString();
        if (dropEmpty && text.empty()) continue;
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

std::optional<AppUser> FirebaseAuthRepo::_buildUserFromProfilePayload(const cloud::User& authUser,
                                                                      const std::optional<cloud::Map>& payload) {
    if (!UserProfileService::hasUsableProfile(payload)) return std::nullopt;
    const cloud::Value& profile = payload->get("profile");
    const cloud::Value& record = profile["user"];

    std::size_t membershipCount = 0;
    const cloud::Value& memberships = profile["memberships"];
    if (memberships.isList()) {
        for (const auto& m : memberships.asList())
            if (!m.isMap()) throw std::runtime_error("a membership of the profile is not a map");
        membershipCount = memberships.asList().size();
    }

    const std::optional<std::string> lastOrgUsed = textAt(record, "lastOrgUsed");
    const std::string org = lastOrgUsed ? *lastOrgUsed : textAt(record, "orgId").value_or("");
    const std::optional<std::string> preferredBranch = textAt(record, "branchId");
    console("[TEMP_BRANCH_SWITCH] _buildUserFromProfilePayload user.branchId=" + orNull(preferredBranch) +
            " orgId=" + org + " memberships=" + std::to_string(membershipCount));

    // The same membership the rights check judged: the session never works under a membership other than
    // the one whose "cashier" role let the user in.
    const std::optional<cloud::Map> membership = UserProfileService().currentMembershipOf(*payload);
    if (membership) {
        const std::string branch = membership->get("branchId").toDisplayString();
        const std::string id = membership->get("id").toDisplayString();
        const std::string mOrg = membership->get("orgId").toDisplayString();
        if (preferredBranch && textOf(membership->get("branchId")) == preferredBranch)
            console("[TEMP_BRANCH_SWITCH] selectedMembership by activeBranchId branch=" + branch + " id=" + id +
                    " org=" + mOrg);
        else if (textOf(membership->get("orgId")) == std::optional<std::string>(org))
            console("[TEMP_BRANCH_SWITCH] selectedMembership by org match branch=" + branch + " id=" + id +
                    " org=" + mOrg);
        console("[TEMP_BRANCH_SWITCH] selectedMembership fallback branch=" + branch + " id=" + id +
                " default=" + membership->get("defaultBranch").toDisplayString());
    } else {
        console("[TEMP_BRANCH_SWITCH] selectedMembership is null after all strategies");
    }

    AppUser user;
    user.uid = authUser.uid;
    if (membership) {
        const cloud::Value& registers = membership->get("registers");
        if (registers.isMap()) user.registers = registers.asMap();
        user.assignedWarehouses = textsOfList(membership->get("assignedWarehouses"), "assignedWarehouses", true);
        user.roles = textsOfList(membership->get("roles"), "roles", false);
        user.branchId = textOf(membership->get("branchId"));
    }
    user.email = textAt(record, "email").value_or(authUser.email);
    user.name = textAt(record, "firstname").value_or("");
    user.lastName = textAt(record, "lastname").value_or("");
    user.orgId = org;
    user.cajaId = profiletext::firstIdOf(user.registersEntry("cash"));
    user.employeerId = textAt(record, "employeeId");
    const cloud::Value& active = record["active"];
    user.active = active.isBool() ? active.asBool() : true;
    user.lastOrgUsed = lastOrgUsed;
    return user;
}
