// The rights rules over the profile function's reply, the membership choice, and the AppUser built from
// the reply, as tables of reply shapes.
#include "features/auth/data/firebase_auth_repo.h"
#include "platform/log.h"
#include "services/user_profile_service.h"

#include <gtest/gtest.h>

namespace {

// An empty text stands for a call that brought no reply at all, which differs from a reply with an
// empty object. Any other text needs an object at its root.
std::optional<cloud::Map> payloadOf(const std::string& json) {
    if (json.empty()) return std::nullopt;
    return cloud::parseJsonText(json).asMap();
}

// A reply with the given user record and memberships (JSON texts).
std::string reply(const std::string& user, const std::string& memberships) {
    // Both arguments are pasted in as raw JSON, not as quoted strings, so a row can put a value of
    // the wrong kind in either place, such as an object where the list of memberships belongs.
    return R"({"success": true, "profile": {"user": )" + user + R"(, "memberships": )" + memberships +
           R"(}, "orgs": [{"id": "org1", "name": "Org"}]})";
}

// Carries no branchId on purpose: rows that use it leave the choice to the default, role and
// single-candidate rules, within org1.
const std::string kActiveUser = R"({"uid": "u1", "email": "ana@x.test", "active": true, "lastOrgUsed": "org1"})";

struct RightsCase {
    const char* name;
    // Rows that expect AUT401 still carry a proper cashier membership, so that the active flag
    // alone can be what fails them.
    std::string payload;       // empty: no reply at all
    std::string expectedCode;  // empty: accepted
};

class RightsCheckTest : public ::testing::TestWithParam<RightsCase> {};

// An accepted row ends early, because there is no exception to inspect. For a refused row the
// code, the message and the combined text are all checked.
TEST_P(RightsCheckTest, GivesTheCode) {
    const RightsCase& c = GetParam();
    // A new service for each row, so nothing one row leaves behind can affect the next.
    UserProfileService service;
    if (c.expectedCode.empty()) {
        EXPECT_NO_THROW(service.validatePosAuthorization(payloadOf(c.payload)));
        return;
    }
    try {
        service.validatePosAuthorization(payloadOf(c.payload));
        FAIL() << "accepted";
    } catch (const UserProfileAuthorizationException& e) {
        EXPECT_EQ(e.code(), c.expectedCode);
        // Each code has one fixed message, and what() joins the two, as in "AUT403: Usuario sin
        // rol de cashier". A row with a code that is not in this map would make at() throw, so a
        // new code needs its message here too.
        const std::map<std::string, std::string> messages = {{"AUT401", "Usuario inactivo en el sistema"},
                                                             {"AUT403", "Usuario sin rol de cashier"},
                                                             {"AUT500", "Error al contactar Firebase para perfil"}};
        EXPECT_EQ(e.message(), messages.at(c.expectedCode));
        EXPECT_EQ(std::string(e.what()), c.expectedCode + ": " + e.message());
    }
}

// Has no defaultBranch, so where it is the only usable membership it is chosen without one.
const std::string kCashierOrg1 = R"({"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["cashier"]})";

// The checks come in order: a usable reply (AUT500), an active user (AUT401), then the role
// (AUT403). Success and active must be the JSON boolean true; the text "true" fails both. A user
// who names no organisation is refused even with a cashier membership. In
// PreferredBranchUnknownFallsToDefault, zz matches no branch, so the default b2 is taken and its
// cashier role is accepted, although b1 comes first in the list.
INSTANTIATE_TEST_SUITE_P(
    Replies, RightsCheckTest,
    ::testing::Values(
        RightsCase{"NoReply", "", "AUT500"},
        RightsCase{"SuccessFalse", R"({"success": false, "profile": {"user": {"active": true}}})", "AUT500"},
        RightsCase{"SuccessAsText", R"({"success": "true", "profile": {"user": {"active": true}}})", "AUT500"},
        RightsCase{"ProfileNotObject", R"({"success": true, "profile": []})", "AUT500"},
        RightsCase{"NoUserRecord", R"({"success": true, "profile": {"memberships": []}})", "AUT500"},
        RightsCase{"ActiveMissing", reply(R"({"lastOrgUsed": "org1"})", "[" + kCashierOrg1 + "]"), "AUT401"},
        RightsCase{"ActiveAsText", reply(R"({"active": "true", "lastOrgUsed": "org1"})", "[" + kCashierOrg1 + "]"),
                   "AUT401"},
        RightsCase{"Inactive", reply(R"({"active": false, "lastOrgUsed": "org1"})", "[" + kCashierOrg1 + "]"),
                   "AUT401"},
        RightsCase{"CashierOfTheOrg", reply(kActiveUser, "[" + kCashierOrg1 + "]"), ""},
        RightsCase{"NoOrganisationAtAll", reply(R"({"active": true})", "[" + kCashierOrg1 + "]"), "AUT403"},
        RightsCase{"EmptyLastOrgFallsBackToOrgId",
                   reply(R"({"active": true, "lastOrgUsed": "", "orgId": "org1"})", "[" + kCashierOrg1 + "]"), ""},
        RightsCase{"OnlyMembershipWithoutOrgIsCandidate",
                   reply(kActiveUser, R"([{"id": "m1", "branchId": "b1", "roles": ["cashier"]}])"), ""},
        RightsCase{"OnlyOtherOrganisations",
                   reply(kActiveUser, R"([{"id": "m1", "orgId": "org2", "branchId": "b1", "roles": ["cashier"]}])"),
                   "AUT403"},
        RightsCase{"NoMemberships", reply(kActiveUser, "[]"), "AUT403"},
        RightsCase{"MembershipsNotAList", reply(kActiveUser, R"({"m1": {}})"), "AUT403"},
        // The lower-case comparison chooses the second; the exact comparison then rejects it.
        RightsCase{"CapitalisedCashierChosenThenRejected",
                   reply(kActiveUser, R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["waiter"]},
                                         {"id": "m2", "orgId": "org1", "branchId": "b2", "roles": ["Cashier"]}])"),
                   "AUT403"},
        // The chosen (default) membership lacks the role: another membership's role does not count.
        RightsCase{"DefaultMembershipWithoutCashier",
                   reply(kActiveUser,
                         R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["cashier"]},
                             {"id": "m2", "orgId": "org1", "branchId": "b2", "roles": ["admin"], "defaultBranch": true}])"),
                   "AUT403"},
        RightsCase{
            "PreferredBranchWithoutCashier",
            reply(R"({"active": true, "lastOrgUsed": "org1", "branchId": "b2"})",
                  R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["cashier"], "defaultBranch": true},
                             {"id": "m2", "orgId": "org1", "branchId": "b2", "roles": ["admin"]}])"),
            "AUT403"},
        RightsCase{"PreferredBranchUnknownFallsToDefault",
                   reply(R"({"active": true, "lastOrgUsed": "org1", "branchId": "zz"})",
                         R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["admin"]},
                             {"id": "m2", "orgId": "org1", "branchId": "b2", "roles": ["cashier"], "defaultBranch": true}])"),
                   ""},
        RightsCase{
            "DefaultBranchAsTextIsNoDefault",
            reply(kActiveUser,
                  R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["admin"], "defaultBranch": "true"},
                             {"id": "m2", "orgId": "org1", "branchId": "b2", "roles": ["admin"]}])"),
            "AUT403"},
        RightsCase{"RolesNotAList",
                   reply(kActiveUser, R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": "cashier"}])"),
                   "AUT403"},
        RightsCase{"NonObjectMembershipsAreSkipped", reply(kActiveUser, R"([7, "m", )" + kCashierOrg1 + "]"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The choice is made among the memberships of the wanted organisation: the preferred branch first,
// then the default one, then one with the cashier role in any letter case or the sole candidate.
// When none of these decides, nothing is chosen.
TEST(MembershipChoiceTest, RulesInOrder) {
    UserProfileService s;
    const cloud::Value ms = cloud::parseJsonText(R"([
        {"id": "a", "orgId": "org1", "branchId": "b1", "roles": ["admin"]},
        {"id": "b", "orgId": "org1", "branchId": "b2", "roles": ["CASHIER"]},
        {"id": "c", "orgId": "org1", "branchId": "b3", "roles": [], "defaultBranch": true},
        {"id": "d", "orgId": "org2", "branchId": "b4", "roles": ["cashier"]}])");
    // Turns the result into plain text, so that no choice and a wrong choice both show up readably
    // in a failed comparison. No membership in these lists has the id "none".
    auto idOf = [](const std::optional<cloud::Map>& m) { return m ? m->get("id").asString() : std::string("none"); };
    // The preferred branch b2 wins over c, although c is marked as the default.
    EXPECT_EQ(idOf(s._selectCurrentMembership(ms, std::string("b2"), std::string("org1"))), "b");
    EXPECT_EQ(idOf(s._selectCurrentMembership(ms, std::string("b4"), std::string("org1"))), "c");  // other org's branch
    // The default c has no roles at all, and b has CASHIER; the default mark still counts for more
    // than the role.
    EXPECT_EQ(idOf(s._selectCurrentMembership(ms, std::nullopt, std::string("org1"))), "c");
    EXPECT_EQ(idOf(s._selectCurrentMembership(ms, std::nullopt, std::string("org2"))), "d");
    // Without an organisation there is no choice, even though the list holds a default membership
    // and two cashiers.
    EXPECT_EQ(idOf(s._selectCurrentMembership(ms, std::nullopt, std::nullopt)), "none");
    // No membership belongs to org9, and the search does not widen to the other organisations.
    EXPECT_EQ(idOf(s._selectCurrentMembership(ms, std::nullopt, std::string("org9"))), "none");

    const cloud::Value twoPlain = cloud::parseJsonText(R"([
        {"id": "a", "orgId": "org1", "roles": ["admin"]}, {"id": "b", "orgId": "org1", "roles": ["admin"]}])");
    // Two equal candidates with no branch, default or cashier to tell them apart give no choice;
    // the first in the list is not taken just for being first.
    EXPECT_EQ(idOf(s._selectCurrentMembership(twoPlain, std::nullopt, std::string("org1"))), "none");
    const cloud::Value onePlain = cloud::parseJsonText(R"([{"id": "a", "orgId": "org1", "roles": ["admin"]}])");
    // The same admin membership is chosen when it stands alone. The choice does not judge rights:
    // an admin can be chosen here, and it is the rights check that then refuses for want of the
    // cashier role.
    EXPECT_EQ(idOf(s._selectCurrentMembership(onePlain, std::nullopt, std::string("org1"))), "a");
    // An empty organisation text counts as none: such a membership is no candidate when another has one.
    const cloud::Value emptyOrg = cloud::parseJsonText(R"([
        {"id": "a", "orgId": "", "branchId": "b1", "roles": ["cashier"]},
        {"id": "b", "orgId": "org2", "branchId": "b2", "roles": ["cashier"]}])");
    // Branch b1 would match membership a, but a is out because b names an organisation, and b is
    // out because org2 is not org1. Compare OnlyMembershipWithoutOrgIsCandidate above, where no
    // membership names one and the lone membership is accepted.
    EXPECT_EQ(idOf(s._selectCurrentMembership(emptyOrg, std::string("b1"), std::string("org1"))), "none");
}

// The two helpers treat spaces differently: idsFrom trims, while textOf returns the text as stored
// and leaves trimming to its caller.
TEST(ProfileTextTest, IdsFromAndTextOf) {
    using profiletext::idsFrom;
    using profiletext::textOf;
    // A single text counts as a list of one, so a register field may hold either form.
    EXPECT_EQ(idsFrom(cloud::Value(" R1 ")), (std::vector<std::string>{"R1"}));
    // Trimming comes before the duplicate check, so " R1 " and "R1" merge into one. Null and empty
    // entries are dropped and the order of first appearance stays.
    EXPECT_EQ(idsFrom(cloud::parseJsonText(R"([" R1 ", null, "", "R1", "R2"])")),
              (std::vector<std::string>{"R1", "R2"}));
    EXPECT_TRUE(idsFrom(cloud::Value()).empty());
    EXPECT_EQ(idsFrom(cloud::Value(7)), (std::vector<std::string>{"7"}));
    EXPECT_EQ(textOf(cloud::Value(" a ")), " a ");
    // An empty text reads as absent, the same as null, so callers need one test for both. A text
    // of spaces alone is not empty and does come back.
    EXPECT_FALSE(textOf(cloud::Value("")));
    EXPECT_FALSE(textOf(cloud::Value()));
    // Numbers and booleans are turned into text; an id stored as a number stays usable this way.
    EXPECT_EQ(textOf(cloud::Value(5)), "5");
    EXPECT_EQ(textOf(cloud::Value(true)), "true");
}

// ---- the user built from the reply ----

const cloud::User kAuthUser{"uid-1", "auth@x.test"};

// Reports a missing user without ending the test, since a helper that returns a value cannot use
// the ASSERT macros. value_or then keeps the caller from reading an empty optional.
AppUser build(const std::string& json) {
    auto user = FirebaseAuthRepo::_buildUserFromProfilePayload(kAuthUser, payloadOf(json));
    EXPECT_TRUE(user.has_value());
    return user.value_or(AppUser{});
}

// The record names two organisations, and lastOrgUsed (org1) beats orgId (org0). Its branchId b2
// then selects m2 over m1, and the roles, registers and warehouses all come from m2.
TEST(BuildUserTest, FromTheChosenMembership) {
    corvane::log::LogCapture logs;
    const AppUser u = build(reply(
        R"({"uid": "x", "email": "ana@x.test", "firstname": "Ana", "lastname": "Ruiz", "lastOrgUsed": "org1",
            "orgId": "org0", "branchId": "b2", "employeeId": 42, "active": true})",
        R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["cashier"]},
            {"id": "m2", "orgId": "org1", "branchId": "b2", "roles": ["cashier", "admin"],
             "registers": {"cash": "caja-1", "debit": ["d1"]}, "assignedWarehouses": ["w1", "", "w2"]}])"));
    // The uid comes from the signed-in auth user and not from the record, which says "x". The
    // e-mail goes the other way: the record's address replaces the auth user's.
    EXPECT_EQ(u.uid, "uid-1");
    EXPECT_EQ(u.email, "ana@x.test");
    EXPECT_EQ(u.name, "Ana");
    EXPECT_EQ(u.lastName, "Ruiz");
    EXPECT_EQ(u.orgId, "org1");
    EXPECT_EQ(u.lastOrgUsed, "org1");
    EXPECT_EQ(u.branchId, "b2");
    EXPECT_EQ(u.cajaId, "caja-1");
    EXPECT_EQ(u.employeerId, "42");
    EXPECT_TRUE(u.active);
    EXPECT_EQ(u.roles, (std::vector<std::string>{"cashier", "admin"}));
    // The empty entry between w1 and w2 is dropped.
    EXPECT_EQ(u.assignedWarehouses, (std::vector<std::string>{"w1", "w2"}));
    ASSERT_TRUE(u.registers);
    // The register map is carried over whole and unconverted: cajaId takes its cash entry, while
    // the debit list stays as it was in the reply.
    EXPECT_EQ(u.registers->get("debit"), cloud::parseJsonText(R"(["d1"])"));
    EXPECT_FALSE(u.defaultWarehouseId);
    EXPECT_TRUE(u.warehouseNames.empty());
    // These log lines are compared in full, so a change of wording in the builder has to be made
    // here as well. The count is the number of memberships in the reply, not of candidates.
    EXPECT_TRUE(logs.containsLine(
        "[TEMP_BRANCH_SWITCH] _buildUserFromProfilePayload user.branchId=b2 orgId=org1 memberships=2"));
    EXPECT_TRUE(
        logs.containsLine("[TEMP_BRANCH_SWITCH] selectedMembership by activeBranchId branch=b2 id=m2 org=org1"));
    // Membership m2 carries no defaultBranch, which the line reports as null.
    EXPECT_TRUE(logs.containsLine("[TEMP_BRANCH_SWITCH] selectedMembership fallback branch=b2 id=m2 default=null"));
}

TEST(BuildUserTest, UsesTheMembershipTheRightsCheckJudged) {
    // First by organisation would be m1 (no cashier); the rights rules choose the default m2 (cashier).
    const std::string json =
        reply(kActiveUser, R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["waiter"]},
                              {"id": "m2", "orgId": "org1", "branchId": "b2", "roles": ["cashier"], "defaultBranch": true}])");
    // The same text goes through both steps. Were the builder to pick m1, the session would hold
    // the waiter role after the check had approved a cashier.
    EXPECT_NO_THROW(UserProfileService().validatePosAuthorization(payloadOf(json)));
    const AppUser u = build(json);
    EXPECT_EQ(u.branchId, "b2");
    EXPECT_EQ(u.roles, (std::vector<std::string>{"cashier"}));
}

TEST(BuildUserTest, DefaultsAndFallbacks) {
    const AppUser u = build(reply(R"({"orgId": "org1", "active": "yes"})",
                                  R"([{"id": "m1", "orgId": "org1", "branchId": "b1", "roles": ["cashier"],
                                       "registers": {"cash": ["c1", "c2"]}}])"));
    EXPECT_EQ(u.email, "auth@x.test");  // the record has none
    EXPECT_EQ(u.name, "");
    EXPECT_EQ(u.orgId, "org1");
    // The orgId fills the session's organisation but is not copied into lastOrgUsed, which stays
    // unset.
    EXPECT_FALSE(u.lastOrgUsed);
    EXPECT_TRUE(u.active);      // not a boolean: the builder takes true (the rights check says AUT401)
    EXPECT_EQ(u.cajaId, "c1");  // a list gives its first id, as the branch switch reads it
    EXPECT_FALSE(u.employeerId);

    // With no organisation and no memberships the builder still returns a user, with empty fields.
    // Refusing such a user is the work of the rights check, so the builder must not be relied on
    // as a gate.
    const AppUser none = build(reply(R"({"active": true})", "[]"));
    EXPECT_EQ(none.orgId, "");
    EXPECT_FALSE(none.branchId);
    EXPECT_FALSE(none.cajaId);
    EXPECT_TRUE(none.roles.empty());
}

// There are two ways to fail: a missing or unsuccessful reply gives an empty optional, while a
// successful reply with a malformed membership throws. Callers have to handle both.
TEST(BuildUserTest, UnusableOrMalformedReplies) {
    EXPECT_FALSE(FirebaseAuthRepo::_buildUserFromProfilePayload(kAuthUser, std::nullopt));
    EXPECT_FALSE(FirebaseAuthRepo::_buildUserFromProfilePayload(kAuthUser, payloadOf(R"({"success": false})")));
    // The builder throws on an entry that is not an object, whereas the rights check skips such
    // entries when it looks for a candidate.
    EXPECT_THROW(FirebaseAuthRepo::_buildUserFromProfilePayload(kAuthUser, payloadOf(reply(kActiveUser, "[1]"))),
                 std::exception);
    // Roles given as text throw here; the rights check answers the same shape with AUT403.
    EXPECT_THROW(FirebaseAuthRepo::_buildUserFromProfilePayload(
                     kAuthUser, payloadOf(reply(kActiveUser, R"([{"orgId": "org1", "roles": "cashier"}])"))),
                 std::exception);
    // The roles are well formed in this one, so the warehouses given as text are the only possible
    // cause.
    EXPECT_THROW(FirebaseAuthRepo::_buildUserFromProfilePayload(
                     kAuthUser, payloadOf(reply(kActiveUser, R"([{"orgId": "org1", "roles": ["cashier"],
                                                                 "assignedWarehouses": "w1"}])"))),
                 std::exception);
}

}  // namespace
