// Readers and writers of the organisation, branch, membership and warehouse documents.
#include "common/entity_json.h"
#include "features/organization/domain/entities/branch.h"
#include "features/organization/domain/entities/membership.h"
#include "features/organization/domain/entities/organization.h"
#include "features/organization/domain/entities/warehouse.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <functional>

using cloud::List;
using cloud::Map;
using cloud::Timestamp;
using cloud::Value;

namespace {

// A complete document for the cases to damage one key at a time. The address is nested two levels
// down, inside fiscal_data, while Organization holds its parts as plain fields of its own.
Map demoOrganization() {
    return Map{
        {"id", "org-demo"},
        {"name", "Corvane Demo"},
        {"description", "Demo"},
        {"logoUrl", ""},
        {"dollarPrice", 17.5},
        {"fiscal_data", Map{{"companyName", "Corvane SA"},
                            {"taxId", "XAXX010101000"},
                            {"address", Map{{"street", "Av. Juárez 10"},
                                            {"city", "Monterrey"},
                                            {"state", "NL"},
                                            {"zip", "64000"},
                                            {"country", "México"}}}}},
    };
}

Map without(Map m, const std::string& key) {
    m.erase(key);
    return m;
}
// Changes its own by-value parameter and returns it, so calls can be nested. A key given Value()
// is still present but null, which several readers below are tested on separately from a missing
// key.
Map with(Map m, const std::string& key, Value v) {
    m.set(key, std::move(v));
    return m;
}

}  // namespace

// ---- Organization --------------------------------------------------------------------------------

TEST(OrganizationReader, ReadsEveryFieldOfAFullDocument) {
    const Organization o = Organization::fromJson(demoOrganization());
    EXPECT_EQ(o.id, "org-demo");
    EXPECT_EQ(o.name, "Corvane Demo");
    EXPECT_EQ(o.description, "Demo");
    EXPECT_EQ(o.logoUrl, "");
    EXPECT_DOUBLE_EQ(o.dollarPrice, 17.5);
    EXPECT_EQ(o.companyName, "Corvane SA");
    EXPECT_EQ(o.taxId, "XAXX010101000");
    // From here on the values come out of fiscal_data.address, flattened into the entity by the
    // reader.
    EXPECT_EQ(o.street, "Av. Juárez 10");
    EXPECT_EQ(o.city, "Monterrey");
    EXPECT_EQ(o.state, "NL");
    EXPECT_EQ(o.zip, "64000");
    EXPECT_EQ(o.country, "México");
}

TEST(OrganizationReader, DollarPriceForms) {
    struct Case {
        const char* name;
        // Two kinds of nothing are needed here: an empty optional removes the key, while an
        // optional holding Value() stores a null.
        std::optional<Value> stored;  // nullopt: key absent
        double expected;
    };
    // Absent and null both give the default of 20, but a stored 0.0 stays 0.0, so zero must not be
    // taken for "not set". An integer 18 is accepted as 18.0.
    const Case cases[] = {
        {"absent", std::nullopt, 20.0}, {"null", Value(), 20.0},   {"real", Value(17.5), 17.5},
        {"integer", Value(18), 18.0},   {"zero", Value(0.0), 0.0},
    };
    for (const auto& c : cases) {
        Map doc =
            c.stored ? with(demoOrganization(), "dollarPrice", *c.stored) : without(demoOrganization(), "dollarPrice");
        EXPECT_DOUBLE_EQ(Organization::fromJson(doc).dollarPrice, c.expected) << c.name;
    }
}

// The dollar price must not fall back to 20 because a key that has nothing to do with it is missing.
TEST(OrganizationReader, MissingDescriptionOrLogoStillReads) {
    // Each key is tried both missing and null, and the price must stay at 17.5 each time; a result
    // of 20 would mean that the default had crept in.
    for (const char* key : {"description", "logoUrl"}) {
        SCOPED_TRACE(key);
        const Organization absent = Organization::fromJson(without(demoOrganization(), key));
        EXPECT_DOUBLE_EQ(absent.dollarPrice, 17.5);
        EXPECT_EQ(absent.name, "Corvane Demo");
        const Organization null = Organization::fromJson(with(demoOrganization(), key, Value()));
        EXPECT_DOUBLE_EQ(null.dollarPrice, 17.5);
    }
    EXPECT_EQ(Organization::fromJson(without(demoOrganization(), "description")).description, "");
    EXPECT_EQ(Organization::fromJson(without(demoOrganization(), "logoUrl")).logoUrl, "");
}

// Absence and wrong kind are treated apart. The price, description and logo may be missing or null
// but not of another kind, while the id may not be null either. In each row the reader reports the
// problem as an EntityReadError.
TEST(OrganizationReader, BrokenDocumentsFail) {
    const std::pair<const char*, Map> cases[] = {
        {"id missing", without(demoOrganization(), "id")},
        {"id null", with(demoOrganization(), "id", Value())},
        {"id a number", with(demoOrganization(), "id", Value(3))},
        {"name missing", without(demoOrganization(), "name")},
        {"name a number", with(demoOrganization(), "name", Value(1.5))},
        {"description a number", with(demoOrganization(), "description", Value(7))},
        {"logoUrl a flag", with(demoOrganization(), "logoUrl", Value(true))},
        {"dollarPrice as text", with(demoOrganization(), "dollarPrice", Value("17.5"))},
        {"dollarPrice a flag", with(demoOrganization(), "dollarPrice", Value(false))},
        {"dollarPrice a timestamp", with(demoOrganization(), "dollarPrice", Value(Timestamp::fromMillis(5)))},
    };
    for (const auto& [name, doc] : cases) EXPECT_THROW(Organization::fromJson(doc), EntityReadError) << name;
}

// Fiscal data never fails the read in these cases, unlike the top-level keys. A container of the
// wrong kind counts as empty, and single values of another kind are turned into text.
TEST(OrganizationReader, FiscalDataForms) {
    {
        const Organization o = Organization::fromJson(without(demoOrganization(), "fiscal_data"));
        // Joining all seven texts checks them at once: the result is empty only if each of them
        // is.
        EXPECT_EQ(o.companyName + o.taxId + o.street + o.city + o.state + o.zip + o.country, "");
    }
    {
        const Organization o = Organization::fromJson(with(demoOrganization(), "fiscal_data", Value("n/a")));
        EXPECT_EQ(o.companyName + o.taxId + o.street + o.city + o.state + o.zip + o.country, "");
    }
    {
        // Three oddities in one document: a null name becomes an empty text, the number 123
        // becomes "123", and a list in place of the address leaves its parts empty.
        Map fiscal{{"companyName", Value()}, {"taxId", Value(123)}, {"address", List{Value("x")}}};
        const Organization o = Organization::fromJson(with(demoOrganization(), "fiscal_data", fiscal));
        EXPECT_EQ(o.companyName, "");
        EXPECT_EQ(o.taxId, "123");
        EXPECT_EQ(o.street + o.city + o.zip, "");
    }
    {
        // A zip code stored as a number has to survive as "64000", and a flag becomes the word
        // "true".
        Map fiscal{{"address", Map{{"zip", Value(64000)}, {"street", Value(true)}}}};
        const Organization o = Organization::fromJson(with(demoOrganization(), "fiscal_data", fiscal));
        EXPECT_EQ(o.zip, "64000");
        EXPECT_EQ(o.street, "true");
    }
}

TEST(OrganizationWriter, KeyOrderAndRoundTrip) {
    Organization o = Organization::fromJson(demoOrganization());
    // A whole amount is set on purpose, to show that the writer still stores a real and not an
    // integer.
    o.dollarPrice = 20;
    const Map m = o.toJson();
    // Key order is checked at all three levels, since comparing the vectors is sensitive to
    // position.
    EXPECT_EQ(m.keys(),
              (std::vector<std::string>{"id", "name", "description", "logoUrl", "dollarPrice", "fiscal_data"}));
    EXPECT_TRUE(m.get("dollarPrice").isDouble());
    const Map& fiscal = m.get("fiscal_data").asMap();
    EXPECT_EQ(fiscal.keys(), (std::vector<std::string>{"companyName", "taxId", "address"}));
    EXPECT_EQ(fiscal.get("address").asMap().keys(),
              (std::vector<std::string>{"street", "city", "state", "zip", "country"}));
    // Compares the written maps rather than the entities, so a field lost in either direction
    // would show up as a difference.
    EXPECT_EQ(Organization::fromJson(m).toJson(), m);

    // Empty fiscal texts are still written.
    const Map blank = Organization{.id = "1", .name = "N"}.toJson();
    // Only id and name were given, yet the nested address exists with an empty zip, so code that
    // reads the written document finds the full structure.
    EXPECT_EQ(blank.get("fiscal_data").asMap().get("address").asMap().get("zip"), Value(""));
}

TEST(OrganizationFiscalAddress, JoinsTheNonEmptyParts) {
    struct Case {
        std::string street, zip, city, state, country, expected;
    };
    // Parts are trimmed and blank ones dropped. Zip and city form a single part joined by a space,
    // the others are joined by a comma and a space. In the fourth row the city is empty, so that
    // part is just "64000" and the result is "Calle 1, 64000, NL, MX", without a stray space or
    // comma.
    const Case cases[] = {
        {"", "", "Monterrey", "", "México", "Monterrey, México"},
        {"Av. Juárez 10", "64000", "Monterrey", "", "", "Av. Juárez 10, 64000 Monterrey"},
        {"  ", "", " ", "\t", "", ""},
        {" Calle 1 ", " 64000 ", "", " NL ", " MX ", "Calle 1, 64000, NL, MX"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        Organization o;
        o.street = c.street;
        o.zip = c.zip;
        o.city = c.city;
        o.state = c.state;
        o.country = c.country;
        EXPECT_EQ(o.fiscalAddress(), c.expected);
    }
}

// ---- Branch --------------------------------------------------------------------------------------

namespace {

const Timestamp kStamp = Timestamp::fromSeconds(1740858300);  // 2025-03-01T19:45:00Z

// website is stored as null while the other optional texts are filled, so the full read covers
// both forms.
Map demoBranch() {
    return Map{
        {"id", "suc-centro"}, {"orgId", "org-demo"},         {"name", "Sucursal Centro"},   {"description", "Centro"},
        {"imageUrl", ""},     {"location", "Av. Juárez 10"}, {"phoneNumber", "8180000000"}, {"email", "c@x.mx"},
        {"website", Value()}, {"latitude", 25.6714},         {"longitude", -100.3096},      {"timestamp", kStamp},
        {"isOpen", true},
    };
}

}  // namespace

TEST(BranchReader, ReadsEveryFieldOfAFullDocument) {
    const Branch b = Branch::fromJson(demoBranch());
    EXPECT_EQ(b.id, "suc-centro");
    EXPECT_EQ(b.orgId, "org-demo");
    EXPECT_EQ(b.name, "Sucursal Centro");
    EXPECT_EQ(b.description, "Centro");
    EXPECT_EQ(b.imageUrl, "");
    EXPECT_EQ(b.location, "Av. Juárez 10");
    EXPECT_EQ(b.phoneNumber, "8180000000");
    EXPECT_EQ(b.email, "c@x.mx");
    EXPECT_EQ(b.website, std::nullopt);
    EXPECT_DOUBLE_EQ(b.latitude, 25.6714);
    EXPECT_DOUBLE_EQ(b.longitude, -100.3096);
    // The entity holds a date-time rather than the stored timestamp, so the expected value goes
    // through the same conversion.
    EXPECT_EQ(b.timestamp, kStamp.toDateTime());
    EXPECT_EQ(b.isOpen, true);
}

TEST(BranchReader, MissingKeysTakeTheirDefaults) {
    const QDateTime fixed = QDateTime::fromMSecsSinceEpoch(1700000000000);
    // Fixes the current time for this scope. A missing timestamp takes the time of reading, which
    // could not be compared exactly against a running clock.
    corvane::ScopedClock clock(fixed);
    // Even an empty document gives a branch: id and orgId become empty texts. This is far more
    // tolerant than the organisation reader, which throws without an id.
    const Branch b = Branch::fromJson(Map{});
    EXPECT_EQ(b.id, "");
    EXPECT_EQ(b.orgId, "");
    EXPECT_EQ(b.name, "Sin nombre");
    EXPECT_EQ(b.description, "");
    EXPECT_EQ(b.location, std::nullopt);
    EXPECT_EQ(b.phoneNumber, std::nullopt);
    EXPECT_DOUBLE_EQ(b.latitude, 0.0);
    EXPECT_DOUBLE_EQ(b.longitude, 0.0);
    EXPECT_EQ(b.timestamp, fixed);      // the time of reading
    EXPECT_EQ(b.isOpen, std::nullopt);  // absent, not false

    // The same defaults must apply when the keys are present but null, so the full document gets
    // nulls in the places where a default is expected.
    Map nulls = demoBranch();
    for (const char* k : {"name", "timestamp", "isOpen", "location", "latitude"}) nulls.set(k, Value());
    const Branch n = Branch::fromJson(nulls);
    EXPECT_EQ(n.name, "Sin nombre");
    EXPECT_EQ(n.timestamp, fixed);
    EXPECT_EQ(n.isOpen, std::nullopt);
    EXPECT_EQ(n.location, std::nullopt);
    EXPECT_DOUBLE_EQ(n.latitude, 0.0);
}

TEST(BranchReader, LongitudeSpellings) {
    struct Case {
        const char* name;
        // As in the price cases, an empty optional leaves the key out and a Value() stores null.
        // Both spellings are needed separately to show which one wins.
        std::optional<Value> longitude, longitud;
        double expected;
    };
    // "longitude" is preferred whenever it holds a value, and "longitud" is used if the first is
    // absent or null. With -100.0 and -98.2 both stored, the result is -100.0; with null and -98.2
    // it is -98.2.
    const Case cases[] = {
        {"only longitud", std::nullopt, Value(-98.2), -98.2},
        {"both: longitude wins", Value(-100.0), Value(-98.2), -100.0},
        {"longitude null: longitud", Value(), Value(-98.2), -98.2},
        {"neither", std::nullopt, std::nullopt, 0.0},
        {"integer", Value(-99), std::nullopt, -99.0},
    };
    for (const auto& c : cases) {
        // The base document already has "longitude", so it is removed first; otherwise the rows
        // that leave it out would still find -100.3096.
        Map doc = without(demoBranch(), "longitude");
        if (c.longitude) doc.set("longitude", *c.longitude);
        if (c.longitud) doc.set("longitud", *c.longitud);
        EXPECT_DOUBLE_EQ(Branch::fromJson(doc).longitude, c.expected) << c.name;
    }
}

TEST(BranchReader, WrongKindsFail) {
    // Defaults cover missing and null values only. Values that could be converted, such as the
    // text "25.6" or a flag stored as 1, are still refused, and the timestamp may be neither ISO
    // text nor milliseconds, although a sale order does accept ISO text.
    const std::pair<const char*, Map> cases[] = {
        {"name a number", with(demoBranch(), "name", Value(5))},
        {"id a number", with(demoBranch(), "id", Value(5))},
        {"location a map", with(demoBranch(), "location", Map{})},
        {"latitude as text", with(demoBranch(), "latitude", Value("25.6"))},
        {"longitud as text", with(without(demoBranch(), "longitude"), "longitud", Value("-98.2"))},
        {"timestamp as ISO text", with(demoBranch(), "timestamp", Value("2025-03-01T13:45:00.000"))},
        {"timestamp as milliseconds", with(demoBranch(), "timestamp", Value(1740858300000))},
        {"isOpen as text", with(demoBranch(), "isOpen", Value("true"))},
        {"isOpen as 1", with(demoBranch(), "isOpen", Value(1))},
    };
    for (const auto& [name, doc] : cases) EXPECT_THROW(Branch::fromJson(doc), EntityReadError) << name;
}

TEST(BranchReader, TextIsKeptUntrimmed) {
    // The spaces stay in the entity, so saving a branch that was only read does not change its
    // name. The fiscal address, by contrast, trims its parts when joining them.
    EXPECT_EQ(Branch::fromJson(with(demoBranch(), "name", Value("  Centro "))).name, "  Centro ");
}

TEST(BranchWriter, KeyOrderNullsAndTimestamp) {
    // Starts from the other spelling, so that the checks below can show it being written back
    // under "longitude" only.
    Branch b = Branch::fromJson(with(without(demoBranch(), "longitude"), "longitud", Value(-98.2)));
    b.isOpen.reset();
    // The organisation is taken from the argument and replaces the one that was read: "org-demo"
    // goes in, "org-other" comes out. A caller has to pass the right organisation even when the
    // branch already holds it.
    const Map m = b.toJson("org-other");
    EXPECT_EQ(m.keys(),
              (std::vector<std::string>{"id", "orgId", "name", "description", "imageUrl", "location", "phoneNumber",
                                        "email", "website", "latitude", "longitude", "timestamp", "isOpen"}));
    EXPECT_EQ(m.get("orgId"), Value("org-other"));
    EXPECT_DOUBLE_EQ(m.get("longitude").asDouble(), -98.2);
    EXPECT_FALSE(m.contains("longitud"));
    EXPECT_TRUE(m.get("website").isNull());
    // The flag was reset above and is written as null instead of being left out, so the key list
    // keeps the same thirteen entries.
    EXPECT_TRUE(m.get("isOpen").isNull());
    ASSERT_TRUE(m.get("timestamp").isTimestamp());
    EXPECT_EQ(m.get("timestamp").asTimestamp().toMillis(), kStamp.toMillis());
    // The same organisation has to be passed again here, or the two maps would differ in orgId.
    EXPECT_EQ(Branch::fromJson(m).toJson("org-other"), m);
}

TEST(BranchCopyWith, ChangesOnlyTheFlag) {
    const Branch b = Branch::fromJson(demoBranch());
    const Branch closed = b.copyWith(false);
    EXPECT_EQ(closed.isOpen, false);
    EXPECT_EQ(b.isOpen, true);
    EXPECT_EQ(closed.toJson("o").get("name"), b.toJson("o").get("name"));
    // Putting the flag back must make both documents equal, which covers all the other written
    // fields in one comparison.
    EXPECT_EQ(with(closed.toJson("o"), "isOpen", true), b.toJson("o"));
}

// ---- Membership ----------------------------------------------------------------------------------

TEST(MembershipReader, ReadsTheStoredShape) {
    const Map doc{
        {"id", "EMP-0001_suc-centro"},
        {"employeeId", "EMP-0001"},
        {"orgId", "org-demo"},
        {"branchId", "suc-centro"},
        {"roles", List{Value("cashier")}},
        {"registers", Map{{"cash", "caja-1"}, {"debit", List{Value("tarjeta-1")}}}},
        {"assignedWarehouses", List{Value("alm-centro"), Value(""), Value()}},
        {"defaultBranch", true},
    };
    // The roles are a list, the registers a map whose values differ in kind, a text and a list,
    // and the warehouse list holds an empty text and a null among its entries.
    const Membership m = Membership::fromJson(doc);
    EXPECT_EQ(m.id, "EMP-0001_suc-centro");
    EXPECT_EQ(m.employeeId, "EMP-0001");
    EXPECT_EQ(m.branchId, "suc-centro");
    EXPECT_TRUE(m.hasRole("cashier"));
    // Role names are compared with regard to case, so a differently written role grants nothing.
    EXPECT_FALSE(m.hasRole("Cashier"));
    EXPECT_EQ(m.registers.get("cash"), Value("caja-1"));
    // Three entries are stored but one is kept: the empty text and the null are dropped, so code
    // that loops over the warehouses meets real ids only.
    EXPECT_EQ(m.assignedWarehouses, std::vector<std::string>{"alm-centro"});
    EXPECT_TRUE(m.defaultBranch);
    EXPECT_EQ(Membership::fromJson(m.toJson()).toJson(), m.toJson());
    // The same employee, underscore, branch pattern names the documents that the cubit looks up,
    // so both have to change together.
    EXPECT_EQ(Membership::documentId("e7", "b1"), "e7_b1");
}

TEST(MembershipReader, MissingAndOddValues) {
    const Membership empty = Membership::fromJson(Map{});
    EXPECT_EQ(empty.branchId, "");
    EXPECT_TRUE(empty.roles.empty());
    EXPECT_FALSE(empty.defaultBranch);
    // A numeric id is turned into text, which the branch reader would refuse.
    EXPECT_EQ(Membership::fromJson(Map{{"branchId", 12}}).branchId, "12");
    // The text "true" is not taken for a flag, nor does it fail the read; the membership is simply
    // not the default one.
    EXPECT_FALSE(Membership::fromJson(Map{{"defaultBranch", "true"}}).defaultBranch);
    // Lists and maps are strict, unlike the single values above. A lone text in place of the role
    // list is not wrapped into a list but ends the read.
    EXPECT_THROW(Membership::fromJson(Map{{"roles", "cashier"}}), EntityReadError);
    EXPECT_THROW(Membership::fromJson(Map{{"assignedWarehouses", "alm"}}), EntityReadError);
    EXPECT_THROW(Membership::fromJson(Map{{"registers", List{}}}), EntityReadError);
}

// ---- Warehouse -----------------------------------------------------------------------------------

TEST(WarehouseReader, FieldsLabelAndWrongKinds) {
    const Map doc{
        {"id", "alm-centro"}, {"branchId", "suc-centro"}, {"name", "Centro"}, {"displayName", "Almacén Centro"}};
    const Warehouse w = Warehouse::fromJson(doc);
    EXPECT_EQ(w.label(), "Almacén Centro");
    // The document has all four keys, so writing must give it back unchanged; the next line checks
    // their order separately.
    EXPECT_EQ(w.toJson(), doc);
    EXPECT_EQ(w.toJson().keys(), (std::vector<std::string>{"id", "branchId", "name", "displayName"}));
    // The label falls back step by step: display name, then name, then id. With a null display
    // name it is "Centro", and with nothing but an id it is "w9", so a list entry still has a
    // text.
    EXPECT_EQ(Warehouse::fromJson(with(doc, "displayName", Value())).label(), "Centro");
    EXPECT_EQ(Warehouse::fromJson(Map{{"id", "w9"}}).label(), "w9");
    // Falling back is meant for missing values. A name of the wrong kind fails the read even
    // though the display name would have been enough for the label.
    EXPECT_THROW(Warehouse::fromJson(with(doc, "name", Value(3))), EntityReadError);
}
