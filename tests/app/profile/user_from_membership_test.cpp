// The one rule that turns a profile user record and a membership into the session's AppUser, as used by
// sign-in (texts as stored, over a fresh user) and by the branch switch (texts trimmed, the alternative
// name keys, over the current user).
#include "features/auth/domain/entities/user_from_membership.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

cloud::Map mapOf(const std::string& json) { return cloud::parseJsonText(json).asMap(); }

// The base user for both readings. Its values differ from those in the records and memberships
// below, so a result shows whether a field was read or kept from the base.
AppUser currentUser() {
    AppUser u;
    u.uid = "u1";
    u.email = "antes@x.test";
    u.name = "Ana";
    u.lastName = "Ruiz";
    u.orgId = "org0";
    u.branchId = "b0";
    u.cajaId = "c0";
    u.employeerId = "E0";
    u.active = true;
    u.lastOrgUsed = "org0";
    u.roles = {"admin"};
    u.registers = cloud::Map{{"cash", "c0"}};
    u.assignedWarehouses = {"w0"};
    u.defaultWarehouseId = "wd";
    u.defaultRegisterId = "cd";
    u.warehouseNames = {{"wd", "Bodega"}};
    return u;
}

// The quotes keep an absent value, an empty text and a text of spaces apart, and make leading or
// trailing spaces visible in the expected strings.
std::string opt(const std::optional<std::string>& s) { return s ? "'" + *s + "'" : "none"; }

// An empty entry still adds its two quotes, so testing out for emptiness is enough to place the
// commas, and a list holding one empty text differs from an empty list.
std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + ("'" + s + "'");
    return "[" + out + "]";
}

// Mixes padded, blank, empty and null entries in one membership, so that a single row shows which
// of them each reading trims, drops or keeps.
const char* kMember = R"({"branchId": " b1 ", "roles": ["cashier", null, ""],
    "registers": {"cash": [" ", " c1 ", "c2"]}, "assignedWarehouses": [" w1 ", "", null, "w2"]})";

struct Case {
    const char* name;
    std::string record;
    const char* membership;  // nullptr: none
    // Reduces the user to the one text that the row is about, so rows on different fields can
    // share one table and one comparison.
    std::function<std::string(const AppUser&)> field;
    std::string signIn;        // the field after sign-in's reading
    std::string branchSwitch;  // the field after the branch switch's reading
};

TEST(UserFromMembership, FieldsByReading) {
    auto email = [](const AppUser& u) { return u.email; };
    auto name = [](const AppUser& u) { return u.name + "|" + u.lastName; };
    auto org = [](const AppUser& u) { return u.orgId + "|" + opt(u.lastOrgUsed); };
    auto employee = [](const AppUser& u) { return opt(u.employeerId); };
    auto active = [](const AppUser& u) { return std::string(u.active ? "on" : "off"); };
    auto branch = [](const AppUser& u) { return opt(u.branchId) + "|" + opt(u.cajaId); };
    auto lists = [](const AppUser& u) { return joined(u.roles) + joined(u.assignedWarehouses); };
    // Adds the sizes of both name maps. The base user has one warehouse name and no register
    // names, so names that were kept show as 1.
    auto kept = [](const AppUser& u) {
        return u.uid + "|" + opt(u.defaultWarehouseId) + "|" + opt(u.defaultRegisterId) + "|" +
               std::to_string(u.warehouseNames.size() + u.registerNames.size()) + " names";
    };
    // A blank e-mail splits the readings: sign-in keeps the two spaces because the text is not
    // empty, while the switch trims it to nothing and falls back to the base's. The cash list
    // gives c1 under both, as blank ids are skipped and ids are trimmed in either reading. Roles
    // lose the null but keep the empty text; warehouses lose both.
    const std::vector<Case> cases{
        {"e-mail as stored or trimmed", R"({"email": " b@x.test "})", kMember, email, " b@x.test ", "b@x.test"},
        {"no e-mail keeps the base's", R"({"email": ""})", kMember, email, "antes@x.test", "antes@x.test"},
        {"blank e-mail", R"({"email": "  "})", kMember, email, "  ", "antes@x.test"},
        {"first and last name", R"({"firstname": "Beto", "lastname": "Paz"})", kMember, name, "Beto|Paz", "Beto|Paz"},
        {"the alternative name keys", R"({"name": "Beto", "lastName": "Paz"})", kMember, name, "Ana|Ruiz", "Beto|Paz"},
        {"lastOrgUsed before orgId", R"({"orgId": "o2", "lastOrgUsed": "o3"})", kMember, org, "o3|'o3'", "o3|'o3'"},
        {"orgId alone", R"({"orgId": "o2"})", kMember, org, "o2|'org0'", "o2|'org0'"},
        {"no organisation keeps the base's", "{}", kMember, org, "org0|'org0'", "org0|'org0'"},
        {"employee id", R"({"employeeId": 42})", kMember, employee, "'42'", "'42'"},
        {"no employee id keeps the base's", "{}", kMember, employee, "'E0'", "'E0'"},
        {"active false", R"({"active": false})", kMember, active, "off", "off"},
        {"active not a boolean keeps the base's", R"({"active": "false"})", kMember, active, "on", "on"},
        {"branch and the first cash register", "{}", kMember, branch, "' b1 '|'c1'", "'b1'|'c1'"},
        {"one cash register", "{}", R"({"branchId": "b1", "registers": {"cash": "c9"}})", branch, "'b1'|'c9'",
         "'b1'|'c9'"},
        {"registers not a map", "{}", R"({"branchId": "b1", "registers": ["c9"]})", branch, "'b1'|none", "'b1'|none"},
        {"roles and warehouses", "{}", kMember, lists, "['cashier',''][' w1 ','w2']", "['cashier','']['w1','w2']"},
        {"no membership keeps the base's", "{}", nullptr, branch, "'b0'|'c0'", "'b0'|'c0'"},
        // What belongs to a branch never comes from another branch: the repository adds the membership's own.
        {"uid carries over, the base branch's defaults and names do not", R"({"uid": "other"})", kMember, kept,
         "u1|none|none|0 names", "u1|none|none|0 names"},
        {"no membership keeps the base's defaults and names", "{}", nullptr, kept, "u1|'wd'|'cd'|1 names",
         "u1|'wd'|'cd'|1 names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cloud::Map record = mapOf(c.record);
        // The optional owns the parsed membership, and the pointer below only looks into it, so it
        // has to stay in scope until both calls are done. A null pointer means that there is no
        // membership.
        const std::optional<cloud::Map> membership = c.membership ? std::optional(mapOf(c.membership)) : std::nullopt;
        const cloud::Map* m = membership ? &*membership : nullptr;
        // Each reading starts from its own new base user, so the result of one cannot leak into
        // the other.
        EXPECT_EQ(c.field(userFromMembership(currentUser(), record, m, ProfileReading::signIn())), c.signIn);
        EXPECT_EQ(c.field(userFromMembership(currentUser(), record, m, ProfileReading::branchSwitch())),
                  c.branchSwitch);
    }
}

// Roles and warehouses must be lists when present, under both readings. Registers are treated more
// leniently: a value that is not a map just gives no cash register, as the table above shows. The
// record is empty, so only the membership can cause the error.
TEST(UserFromMembership, ListsThatAreNotListsFail) {
    for (const char* membership : {R"({"roles": "cashier"})", R"({"assignedWarehouses": "w1"})"})
        for (const ProfileReading reading : {ProfileReading::signIn(), ProfileReading::branchSwitch()}) {
            const cloud::Map m = mapOf(membership);
            EXPECT_THROW(userFromMembership(currentUser(), cloud::Map{}, &m, reading), std::runtime_error)
                << membership;
        }
}

}  // namespace
