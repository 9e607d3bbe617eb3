/*
 * These tests fix what AppUser makes of its own fields: the map toJson() builds, with its key
 * order and nulls, and the display name fullName() joins from the two name fields.
 */
#include "features/auth/domain/entities/app_user.h"

#include <gtest/gtest.h>

namespace {

TEST(AppUser, ToJsonWritesTheSeventeenKeysInOrderWithNulls) {
    AppUser u;
    u.uid = "u1";
    u.email = "a@b.c";
    u.roles = {"cashier"};
    u.warehouseNames = {{"W1", "Bodega"}};
    const cloud::Map m = u.toJson();
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"uid", "email", "name", "lastName", "orgId", "branchId", "cajaId",
                                                  "employeerId", "active", "lastOrgUsed", "roles", "registers",
                                                  "assignedWarehouses", "defaultWarehouseId", "defaultRegisterId",
                                                  "warehouseNames", "registerNames"}));
    // An optional field left unset keeps its key and holds null, while orgId, a plain string,
    // comes out as empty text. Code that reads the map has to tell the two apart.
    EXPECT_TRUE(m.get("branchId").isNull());
    EXPECT_TRUE(m.get("registers").isNull());
    EXPECT_EQ(m.get("active"), cloud::Value(true));
    EXPECT_EQ(m.get("orgId"), cloud::Value(""));
    EXPECT_EQ(cloud::toJsonText(m.get("roles")), R"(["cashier"])");
    EXPECT_EQ(cloud::toJsonText(m.get("warehouseNames")), R"({"W1":"Bodega"})");
}

TEST(AppUser, FullName) {
    struct Case {
        const char* name;
        const char* lastName;
        const char* expected;
    };
    // A blank part is dropped together with the joining space, so "Ana" with "  " gives "Ana". A
    // part that has text is joined untrimmed: " Ana " plus one space plus "Ruiz" gives " Ana
    // Ruiz", with two spaces in the middle.
    for (const auto& c : std::vector<Case>{
             {"Ana", "  ", "Ana"}, {" Ana ", "Ruiz", " Ana  Ruiz"}, {"", "Ruiz", "Ruiz"}, {" ", "", ""}}) {
        AppUser u;
        u.name = c.name;
        u.lastName = c.lastName;
        EXPECT_EQ(u.fullName(), c.expected) << c.name << "|" << c.lastName;
    }
}

}  // namespace
