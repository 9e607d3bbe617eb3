/*
 * Decides whether a profile reply lets its user work at the terminal and, if not, which coded
 * rejection is thrown. validatePosAuthorization checks the reply's shape, then the active flag,
 * then the role in the membership that currentMembershipOf picks. That method reads organisation
 * and branch from the user map and leaves the choice to _selectCurrentMembership. The profiletext
 * helpers turn loosely typed values into optional texts first, so a missing, null or empty field
 * behaves the same in each comparison.
 */
#include "services/user_profile_service.h"

#include "cloud/value_text.h"
#include "common/text.h"

#include <algorithm>

// The base class is built before the members, so what() is joined from both strings before they
// are moved away. inactive() gives "AUT401: Usuario inactivo en el sistema".
UserProfileAuthorizationException::UserProfileAuthorizationException(std::string code, std::string message)
    : std::runtime_error(code + ": " + message), code_(std::move(code)), message_(std::move(message)) {}

UserProfileAuthorizationException UserProfileAuthorizationException::inactive() {
    return {"AUT401", "Usuario inactivo en el sistema"};
}
// Covers two cases in validatePosAuthorization: no membership could be chosen, or the chosen one
// lacks the role.
UserProfileAuthorizationException UserProfileAuthorizationException::noCashier() {
    return {"AUT403", "Usuario sin rol de cashier"};
}
// Stands for a missing reply as well as for one that fails hasUsableProfile.
UserProfileAuthorizationException UserProfileAuthorizationException::noProfile() {
    return {"AUT500", "Error al contactar Firebase para perfil"};
}

namespace profiletext {

// The empty text is dropped before the conversion. Otherwise an empty organisation or branch would
// count as a real id and could match another empty one.
std::optional<std::string> textOf(const cloud::Value& v) {
    if (v.isString() && v.asString().empty()) return std::nullopt;
    return cloud::asText(v);
}

std::optional<std::string> textAt(const cloud::Value& v, std::string_view key) {
    if (!v.isMap()) return std::nullopt;
    return textOf(v[key]);
}

namespace {
using corvane::text::trim;
}  // namespace

// Collects pointers into v first, so a list and a single value go through the same loop without
// copying elements. The list " A1 ", null, "", "A1", "B2" gives "A1", "B2".
std::vector<std::string> idsFrom(const cloud::Value& v) {
    std::vector<const cloud::Value*> elements;
    if (v.isList()) {
        for (const auto& e : v.asList()) elements.push_back(&e);
    } else if (!v.isNull()) {
        elements.push_back(&v);
    }
    std::vector<std::string> out;
    for (const cloud::Value* e : elements) {
        if (e->isNull()) continue;
        std::string id = trim(e->toDisplayString());
        if (id.empty()) continue;
        // The search compares trimmed ids, so " A1 " and "A1" are one id. Appending keeps the
        // source order, on which firstIdOf depends.
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
    }
    return out;
}

std::optional<std::string> firstIdOf(const cloud::Value& v) {
    auto ids = idsFrom(v);
    if (ids.empty()) return std::nullopt;
    return std::move(ids.front());
}

}  // namespace profiletext

using profiletext::textAt;
using profiletext::textOf;

namespace {

// Roles count only as a list; a lone text "cashier" gives false. The choice of a membership
// ignores case, while the rights check asks for the exact lower-case word.
bool hasRole(const cloud::Map& membership, bool ignoreCase) {
    const cloud::Value& roles = membership.get("roles");
    if (!roles.isList()) return false;
    for (const auto& r : roles.asList()) {
        auto text = textOf(r);
        if (!text) continue;
        if (ignoreCase ? corvane::text::equalsIgnoringCase(*text, "cashier") : *text == "cashier") return true;
    }
    return false;
}

}  // namespace

// Success must be a real boolean: the text "true" or the number 1 fails. Memberships are not
// looked at here, so a reply without them passes and is rejected later for the missing cashier
// role.
bool UserProfileService::hasUsableProfile(const std::optional<cloud::Map>& payload) {
    if (!payload) return false;
    const cloud::Value& success = payload->get("success");
    if (!success.isBool() || !success.asBool()) return false;
    const cloud::Value& profile = payload->get("profile");
    return profile.isMap() && profile["user"].isMap();
}

// Narrows the memberships to the user's organisation, then takes the first match in this order:
// preferred branch, default branch, cashier role, sole candidate. Changing the order changes the
// branch a user with several memberships works under.
std::optional<cloud::Map> UserProfileService::_selectCurrentMembership(
    const cloud::Value& memberships, const std::optional<std::string>& preferredBranchId,
    const std::optional<std::string>& orgId) const {
    if (!orgId) return std::nullopt;

    // The pointers refer to maps inside `memberships`; a copy is made only of the one returned.
    std::vector<const cloud::Map*> all;
    if (memberships.isList())
        for (const auto& m : memberships.asList())
            if (m.isMap()) all.push_back(&m.asMap());

    std::vector<const cloud::Map*> candidates;
    bool someHasOrg = false;
    for (const cloud::Map* m : all) {
        auto org = textOf(m->get("orgId"));
        if (org) someHasOrg = true;
        // orgId holds a value here, so a membership without an organisation does not match.
        if (org == orgId) candidates.push_back(m);
    }
    // The fallback applies only when no membership names an organisation. With two unnamed ones
    // both become candidates; if one of them names a different organisation, the list stays empty
    // and the result is none.
    if (candidates.empty() && !someHasOrg) candidates = all;

    // Without this test a missing preferred branch would equal the missing branchId of a
    // membership, and that one would be returned.
    if (preferredBranchId) {
        for (const cloud::Map* m : candidates)
            if (textOf(m->get("branchId")) == preferredBranchId) return *m;
    }
    for (const cloud::Map* m : candidates) {
        const cloud::Value& d = m->get("defaultBranch");
        if (d.isBool() && d.asBool()) return *m;
    }
    for (const cloud::Map* m : candidates)
        if (hasRole(*m, /*ignoreCase=*/true)) return *m;
    // A sole candidate is taken even without the role, which validatePosAuthorization then
    // rejects. With two or more and no preference met, nothing is guessed and the result is none.
    if (candidates.size() == 1) return *candidates.front();
    return std::nullopt;
}

// An empty lastOrgUsed also falls back to orgId, because textAt treats empty as missing. With
// neither present no membership is chosen, even if the user has just one.
std::optional<cloud::Map> UserProfileService::currentMembershipOf(const cloud::Map& payload) const {
    const cloud::Value& profile = payload.get("profile");
    const cloud::Value& user = profile["user"];
    auto org = textAt(user, "lastOrgUsed");
    if (!org) org = textAt(user, "orgId");
    return _selectCurrentMembership(profile["memberships"], textAt(user, "branchId"), org);
}

// The shape comes first because the later steps dereference the payload. The active flag precedes
// the role, so an inactive user without a role gets AUT401, not AUT403.
void UserProfileService::validatePosAuthorization(const std::optional<cloud::Map>& payload) const {
    if (!hasUsableProfile(payload)) throw UserProfileAuthorizationException::noProfile();
    const cloud::Value& active = payload->get("profile")["user"]["active"];
    // A missing flag, or one that is not a boolean, counts as inactive.
    if (!active.isBool() || !active.asBool()) throw UserProfileAuthorizationException::inactive();
    auto membership = currentMembershipOf(*payload);
    if (!membership || !hasRole(*membership, /*ignoreCase=*/false))
        throw UserProfileAuthorizationException::noCashier();
}
