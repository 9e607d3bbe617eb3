#pragma once
// The rights rules applied to the profile function's reply before a cashier may work at the terminal,
// and the choice of the membership the session works under. Stateless: every sign-in and every re-read
// applies them afresh to a fresh reply.
//
//   UserProfileService service;
//   service.validatePosAuthorization(payload);   // throws UserProfileAuthorizationException
//   auto membership = service.currentMembershipOf(*payload);

#include "cloud/value.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A rejection by the rights rules. what() is the code, ": " and the message, so the code survives in
// every text the failure is turned into.
class UserProfileAuthorizationException : public std::runtime_error {
public:
    UserProfileAuthorizationException(std::string code, std::string message);
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }

    static UserProfileAuthorizationException inactive();   // AUT401
    static UserProfileAuthorizationException noCashier();  // AUT403
    static UserProfileAuthorizationException noProfile();  // AUT500

private:
    std::string code_, message_;
};

namespace profiletext {
// The text of a value: missing or null stays missing; a text is taken unchanged and an empty one counts
// as missing; any other value is its display text.
std::optional<std::string> textOf(const cloud::Value& v);
// textOf of the member `key` of a map value (missing when v is not a map).
std::optional<std::string> textAt(const cloud::Value& v, std::string_view key);
// Register or warehouse ids of a value: a list gives its elements, another present value one element;
// null elements dropped, each trimmed, empty ones dropped, repeats removed keeping the first.
std::vector<std::string> idsFrom(const cloud::Value& v);
// The one register id of a membership's registers entry ("cash"): the first of idsFrom, none when it has
// none. Sign-in and the branch switch both read the user's register by this rule, so a list never turns
// into the text of the whole list.
std::optional<std::string> firstIdOf(const cloud::Value& v);
}  // namespace profiletext

class UserProfileService {
public:
    // Returns when the user may work at the terminal; throws UserProfileAuthorizationException otherwise.
    void validatePosAuthorization(const std::optional<cloud::Map>& payload) const;

    // The current membership among `memberships` (only map elements count) for the user's preferred
    // branch and organisation; none when there is none.
    std::optional<cloud::Map> _selectCurrentMembership(const cloud::Value& memberships,
                                                       const std::optional<std::string>& preferredBranchId,
                                                       const std::optional<std::string>& orgId) const;

    // The current membership of a reply: the user record's organisation (lastOrgUsed, else orgId) and
    // preferred branch (branchId) applied to the profile's memberships. The rights check and the user the
    // session is built from both use this one choice.
    std::optional<cloud::Map> currentMembershipOf(const cloud::Map& payload) const;

    // Whether the reply has the shape every rule needs: success exactly true, profile and its user maps.
    static bool hasUsableProfile(const std::optional<cloud::Map>& payload);
};
