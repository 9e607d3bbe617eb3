// Category, BranchInventory and WarehouseStock: reading rules and writers.
#include "cloud/value_json.h"
#include "features/catalog/domain/entities/branch_inventory.h"
#include "features/catalog/domain/entities/category.h"
#include "features/catalog/domain/entities/warehouse_stock.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

// Lets the cases be written as JSON text, the way a stored document would look.
cloud::Map parse(const std::string& json) { return cloud::mapFromJson(cloud::Json::parse(json)); }
using Keys = std::vector<std::string>;
// Local time by Qt's default, which is why the texts expected below carry no zone suffix.
const QDateTime kNow(QDate(2025, 3, 1), QTime(13, 45, 0));

TEST(CategoryEntity, Reader) {
    const Category empty = Category::fromJson(cloud::Map{});
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.name, "Sin nombre");
    // A missing flag means active, while a flag of an unexpected kind means inactive, as the loop
    // further down shows.
    EXPECT_TRUE(empty.active);
    EXPECT_FALSE(empty.branchId.has_value());
    EXPECT_FALSE(empty.timestamp.has_value());
    EXPECT_FALSE(empty.description.has_value());

    const Category c =
        Category::fromJson(parse(R"({"id":"c","name":" Bebidas ","orgId":"o","branchId":"","active":"TRUE",
        "timestamp":"2025-03-01T13:45:00.000","description":"d"})"));
    // The reader keeps text as it is stored, spaces included.
    EXPECT_EQ(c.name, " Bebidas ");
    // An empty branchId stays an empty text, distinct from an absent one. Treating blank as "every
    // branch" is left to the repository.
    EXPECT_EQ(c.branchId, std::optional<std::string>(""));
    EXPECT_TRUE(c.active);
    ASSERT_TRUE(c.timestamp.has_value());
    EXPECT_EQ(corvane::toIsoString(*c.timestamp), "2025-03-01T13:45:00.000");

    // A timestamp that is not text reads as absent.
    const Category withTs = Category::fromJson(cloud::Map{{"timestamp", cloud::Timestamp{1}}});
    EXPECT_FALSE(withTs.timestamp.has_value());
    // A number is ignored like the cloud timestamp. Text that is not a date is different: "later"
    // below throws.
    EXPECT_FALSE(Category::fromJson(parse(R"({"timestamp":12})")).timestamp.has_value());

    // Each value is spliced in as raw JSON, so the list mixes texts, a boolean and a number.
    for (const char* active : {R"("false")", "false", R"("yes")", "1"})
        EXPECT_FALSE(Category::fromJson(parse(std::string(R"({"active":)") + active + "}")).active) << active;

    // Apart from "active" and "timestamp", a value of the wrong type is refused, not converted.
    for (const char* bad : {R"({"name":5})", R"({"id":1})", R"({"orgId":true})", R"({"branchId":2})",
                            R"({"description":[]})", R"({"timestamp":"later"})"})
        EXPECT_THROW(Category::fromJson(parse(bad)), std::exception) << bad;
}

TEST(CategoryEntity, Writer) {
    Category c;
    c.id = "c";
    c.orgId = "o";
    const cloud::Map m = c.toJson();
    // The comparison covers the order of the keys too. Optional fields that are not set are still
    // written, as null.
    EXPECT_EQ(m.keys(), (Keys{"id", "name", "orgId", "branchId", "active", "timestamp", "description"}));
    EXPECT_TRUE(m.get("branchId").isNull());
    EXPECT_TRUE(m.get("timestamp").isNull());
    EXPECT_TRUE(m.get("description").isNull());
    c.timestamp = corvane::DateTime::fromQDateTime(kNow);
    EXPECT_EQ(c.toJson().get("timestamp"), cloud::Value("2025-03-01T13:45:00.000"));
    // Holds only because a null reads back as absent.
    EXPECT_EQ(Category::fromJson(c.toJson()), c);
}

TEST(BranchInventoryEntity, Reader) {
    // Fixes the current time, which the reader uses when "updatedAt" is missing; otherwise the
    // check below could not name a value.
    corvane::ScopedClock clock(kNow);
    const BranchInventory empty = BranchInventory::fromJson(cloud::Map{});
    EXPECT_EQ(empty.id, "");
    EXPECT_TRUE(empty.active);
    EXPECT_FALSE(empty.price.has_value());
    EXPECT_FALSE(empty.categoryId.has_value());
    EXPECT_EQ(empty.updatedAt, corvane::DateTime::fromQDateTime(kNow));

    cloud::Map stored =
        parse(R"({"id":"s_p","branchId":"s","productId":"p","categoryId":"c","active":"FALSE","price":12,
        "stock":3.5,"minStock":1})");
    // Ends in 123456 microseconds, so a reader that kept only milliseconds would fail the check
    // below.
    stored.set("updatedAt", cloud::Timestamp{1740836700123456});
    const BranchInventory r = BranchInventory::fromJson(stored);
    EXPECT_FALSE(r.active);
    // A whole number in the document is accepted and becomes a double.
    EXPECT_EQ(r.price, std::optional<double>(12.0));
    EXPECT_EQ(r.stock, std::optional<double>(3.5));
    EXPECT_EQ(r.updatedAt.micros, 1740836700123456);
    // The trailing Z marks the time as UTC, and the reader keeps that mark.
    EXPECT_EQ(BranchInventory::fromJson(parse(R"({"updatedAt":"2025-03-01T13:45:00Z"})")).updatedAt.utc, true);
    EXPECT_FALSE(BranchInventory::fromJson(parse(R"({"active":0})")).active);

    // Unlike the category's timestamp, a number in "updatedAt" throws; it is not read as
    // milliseconds or taken as absent.
    for (const char* bad : {R"({"price":"12"})", R"({"stock":true})", R"({"id":5})", R"({"productId":false})",
                            R"({"categoryId":1})", R"({"updatedAt":1740836700000})", R"({"updatedAt":"x"})"})
        EXPECT_THROW(BranchInventory::fromJson(parse(bad)), std::exception) << bad;
}

TEST(BranchInventoryEntity, WriterLeavesAbsentFieldsOut) {
    BranchInventory r;
    r.id = "s_p";
    r.branchId = "s";
    r.productId = "p";
    r.updatedAt = corvane::DateTime{1740836700123456, false};
    cloud::Map m = r.toJson();
    // Unset fields are left out, not written as null, so an update that merges this map leaves the
    // stored values alone.
    EXPECT_EQ(m.keys(), (Keys{"id", "branchId", "productId", "active", "updatedAt"}));
    // Written as a cloud timestamp, where the category writes text.
    EXPECT_EQ(m.get("updatedAt"), cloud::Value(cloud::Timestamp{1740836700123456}));

    r.categoryId = "c";
    r.price = 12;
    r.stock = 3;
    r.minStock = 1;
    m = r.toJson();
    EXPECT_EQ(m.keys(),
              (Keys{"id", "branchId", "productId", "categoryId", "active", "price", "stock", "minStock", "updatedAt"}));
    // An int was assigned, but the field is a double and is stored as one.
    EXPECT_TRUE(m.get("price").isDouble());
    EXPECT_EQ(BranchInventory::fromJson(m), r);

    // Only the flag changes; what is not passed, the time of the last update included, is carried
    // over.
    const BranchInventory off = r.copyWith(false);
    EXPECT_FALSE(off.active);
    EXPECT_EQ(off.price, r.price);
    EXPECT_EQ(off.updatedAt, r.updatedAt);
    EXPECT_EQ(r.copyWith(std::nullopt, 20.0).price, std::optional<double>(20.0));
}

TEST(WarehouseStockEntity, QuantityRule) {
    struct Case {
        const char* json;
        double unrestricted;
        std::optional<double> blocked;
    };
    // The choice is made per quantity: a value inside "state" wins, otherwise the one beside it is
    // used. So 3 beats 7, a null inside gives way to 4, and with neither present unrestricted is 0
    // while blocked stays absent.
    const Case cases[] = {
        {R"({"state":{"unrestricted":3},"unrestricted":7})", 3, std::nullopt},
        {R"({"unrestricted":7,"blocked":1})", 7, 1.0},
        {R"({})", 0, std::nullopt},
        {R"({"state":null,"unrestricted":2})", 2, std::nullopt},
        {R"({"state":{"unrestricted":null},"unrestricted":4})", 4, std::nullopt},
        {R"({"state":{"blocked":2.5},"blocked":9})", 0, 2.5},
    };
    for (const auto& c : cases) {
        const WarehouseStock s = WarehouseStock::fromJson(parse(c.json));
        EXPECT_EQ(s.unrestricted, c.unrestricted) << c.json;
        EXPECT_EQ(s.blocked, c.blocked) << c.json;
    }
    // The case with an empty "state" shows that the outer "blocked" is still read, and its type
    // checked, when "state" exists.
    for (const char* bad : {R"({"state":[1]})", R"({"state":{"unrestricted":"3"}})", R"({"unrestricted":"3"})",
                            R"({"state":{},"blocked":true})", R"({"id":1})", R"({"updatedAt":1740836700000})"})
        EXPECT_THROW(WarehouseStock::fromJson(parse(bad)), std::exception) << bad;
    // A cloud timestamp is not accepted here.
    EXPECT_THROW(WarehouseStock::fromJson(cloud::Map{{"updatedAt", cloud::Timestamp{1}}}), std::exception);
}

TEST(WarehouseStockEntity, Writer) {
    WarehouseStock s;
    s.id = "alm_p";
    s.warehouseId = "alm";
    s.productId = "p";
    s.branchId = "suc";
    s.unrestricted = 40;
    s.updatedAt = corvane::DateTime::fromQDateTime(kNow);
    cloud::Map m = s.toJson();
    EXPECT_EQ(m.keys(), (Keys{"id", "warehouseId", "productId", "branchId", "state", "updatedAt"}));
    // Unrestricted is written in any case; the other quantities appear once they are set.
    EXPECT_EQ(m.get("state").asMap().keys(), (Keys{"unrestricted"}));
    EXPECT_EQ(m.get("updatedAt"), cloud::Value("2025-03-01T13:45:00.000"));
    // Zero is a set value, not an absent one, so "blocked" is written from here on.
    s.blocked = 0;
    s.qualityInspection = 1.5;
    m = s.toJson();
    EXPECT_EQ(m.get("state").asMap().keys(), (Keys{"unrestricted", "blocked", "qualityInspection"}));
    EXPECT_EQ(WarehouseStock::fromJson(m), s);
}

}  // namespace
