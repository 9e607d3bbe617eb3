// The AppUser built from the profile function's reply.
#include "features/auth/data/firebase_auth_repo.h"
#include "features/auth/domain/entities/user_from_membership.h"
#include "platform/log.h"

using corvane::log::console;
using profiletext::textAt;
using profiletext::textOf;

namespace {

std::string orNull(const std::optional<std::string>& s) { return s ? *s : "null"; }

}  // namespace

// Returns nullopt for an unusable profile and throws when a membership is malformed.
// _buildAuthorizedPosUser turns both into its no-profile exception.
std::optional<AppUser> FirebaseAuthRepo::_buildUserFromProfilePayload(const cloud::User& authUser,
                                                                      const std::optional<cloud::Map>& payload) {
    // Must stay first, since the lines below dereference the payload without another check.
    if (!UserProfileService::hasUsableProfile(payload)) return std::nullopt;
    const cloud::Value& profile = payload->get("profile");
    const cloud::Value& record = profile["user"];

    std::size_t membershipCount = 0;
    const cloud::Value& memberships = profile["memberships"];
    if (memberships.isList()) {
        // One entry that is not a map rejects the whole profile, even if the others are good, and
        // does so before a membership is chosen.
        for (const auto& m : memberships.asList())
            if (!m.isMap()) throw std::runtime_error("a membership of the profile is not a map");
        membershipCount = memberships.asList().size();
    }

    // The organisation falls back from lastOrgUsed to orgId to an empty text. It and the preferred
    // branch only feed the log lines here; changing them does not change which membership is used.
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

    // The uid and email start from the signed-in account, not from the profile record.
    AppUser base;
    base.uid = authUser.uid;
    base.email = authUser.email;
    // Having no membership does not stop the build: userFromMembership then receives a null
    // pointer. Otherwise the pointer refers to the local copy above, which lives until the call
    // has returned.
    return userFromMembership(base, record.asMap(), membership ? &*membership : nullptr, ProfileReading::signIn());
}
