// Product, Supply and PackageItem: reading rules, writer key order, option key and option total.
#include "cloud/value_json.h"
#include "features/catalog/domain/entities/product.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "support/entity_builders.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Checks how Product, Supply and PackageItem are read from cloud maps and written back, and how a
// product's options turn into a key and a total. Reader cases turn JSON text into a cloud::Map
// with parse() and pass it to fromJson; a cloud timestamp has no JSON text form here, so that case
// builds its map by hand. Writer cases look at toJson directly, then send it through JSON text and
// back into the reader. Cases that rely on a missing timestamp pin the clock first, and expected
// read failures run under a LogCapture.
cloud::Map parse(const std::string& json) { return cloud::mapFromJson(cloud::Json::parse(json)); }

using testsupport::build::product;

// Built without a time zone, so Qt takes it as local time; that is why the writer case below
// expects its text without a trailing Z.
const QDateTime kNow(QDate(2025, 3, 1), QTime(13, 45, 0));

TEST(ProductReader, EmptyMapGivesTheDefaults) {
    // A missing timestamp is filled with the current time, so the clock must stay pinned until the
    // last check or the two times would differ.
    corvane::ScopedClock clock(kNow);
    const Product p = Product::fromJson(cloud::Map{});
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.costo, 0);
    EXPECT_EQ(p.price, 0);
    // Optional fields stay empty instead of becoming zero, which keeps "no stock value" apart from
    // a stock of 0.
    EXPECT_FALSE(p.stock.has_value());
    EXPECT_FALSE(p.packageProducts.has_value());
    EXPECT_FALSE(p.supplies.has_value());
    EXPECT_TRUE(p.toppings.empty());
    EXPECT_FALSE(p.sku.has_value());
    EXPECT_TRUE(p.active);
    // Unlike active, which falls back to true, this flag has no default and stays unset.
    EXPECT_FALSE(p.isCoockable.has_value());
    EXPECT_EQ(p.timestamp, corvane::DateTime::fromQDateTime(kNow));
}

TEST(ProductReader, NullsReadLikeMissingKeys) {
    corvane::ScopedClock clock(kNow);
    const Product p = Product::fromJson(parse(R"({"id":null,"precio":null,"stock":null,"sku":null,"active":null,
        "isCoockable":null,"toppings":null,"supplies":null,"packageProducts":null,"timestamp":null})"));
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.price, 0);
    // Null leaves sku unset, whereas an empty string counts as a value, as the next case shows.
    EXPECT_FALSE(p.sku.has_value());
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(p.toppings.empty());
    EXPECT_FALSE(p.supplies.has_value());
    EXPECT_EQ(p.timestamp, corvane::DateTime::fromQDateTime(kNow));
}

TEST(ProductReader, TextRuleTakesTheTextFormOfOtherKinds) {
    const Product p = Product::fromJson(parse(R"({"id":42,"name":"  Papas  ","categoria":2.5,"unidad":true,"sku":7501,
        "timestamp":"2025-03-01T13:45:00"})"));
    EXPECT_EQ(p.id, "42");
    EXPECT_EQ(p.name, "  Papas  ");  // not trimmed
    EXPECT_EQ(p.categoria, "2.5");
    EXPECT_EQ(p.unidad, "true");
    EXPECT_EQ(p.sku, std::optional<std::string>("7501"));
    // An empty string is kept as a present value, so a caller testing only has_value() will see a
    // sku here.
    EXPECT_EQ(Product::fromJson(parse(R"({"sku":""})")).sku, std::optional<std::string>(""));
}

TEST(ProductReader, NumbersAreIntegersOrRealsAndNothingElse) {
    // JSON integers such as 25 and 3 are accepted for fields held as double. The minimum stock is
    // read here, although the writer leaves it out.
    const Product p = Product::fromJson(parse(R"({"precio":25,"costo":12.5,"stock":3,"inventarioMinimo":2})"));
    EXPECT_DOUBLE_EQ(p.price, 25.0);
    EXPECT_DOUBLE_EQ(p.costo, 12.5);
    EXPECT_EQ(p.stock, std::optional<double>(3.0));
    EXPECT_DOUBLE_EQ(p.inventarioMinimo, 2.0);

    corvane::log::LogCapture quiet;
    for (const char* bad :
         {R"({"precio":"25"})", R"({"costo":true})", R"({"stock":"3"})", R"({"inventarioMinimo":[1]})"}) {
        // The conversion does not go both ways: a number is accepted for a text field, but the
        // text "25" is refused for a number field.
        EXPECT_THROW(Product::fromJson(parse(bad)), std::exception) << bad;
    }
}

TEST(ProductReader, FlagRule) {
    struct Case {
        const char* stored;
        bool active;
    };
    // Only a real true, or text equal to "true" in any letter case, counts as true. Text is not
    // trimmed, so " true" gives false, and so does the number 1. Unknown values give false instead
    // of an error.
    const Case cases[] = {
        {"true", true},     {"false", false},     {"\"true\"", true},   {"\"TRUE\"", true},
        {"\"True\"", true}, {"\"false\"", false}, {"\" true\"", false}, {"\"yes\"", false},
        {"\"1\"", false},   {"1", false},         {"0", false},         {"null", true},
    };
    for (const auto& c : cases) {
        // The stored text is pasted into the JSON as it stands, so the escaped quotes in a case
        // decide whether the reader sees text or a bare literal.
        const Product p =
            Product::fromJson(parse(std::string(R"({"active":)") + c.stored + R"(,"isCoockable":)" + c.stored + "}"));
        EXPECT_EQ(p.active, c.active) << c.stored;
        // Null is the one input where the two flags part: active becomes true and isCoockable
        // stays empty.
        if (std::string(c.stored) == "null")
            EXPECT_FALSE(p.isCoockable.has_value());
        else
            EXPECT_EQ(p.isCoockable, std::optional<bool>(c.active)) << c.stored;
    }
}

TEST(ProductReader, TimestampRule) {
    // A cloud timestamp is that instant in local time.
    cloud::Map stored{{"timestamp", cloud::Timestamp{1740836700123456}}};
    Product p = Product::fromJson(stored);
    // The full microsecond count survives the read; only the utc mark says that it will be shown
    // as local time.
    EXPECT_EQ(p.timestamp.micros, 1740836700123456);
    EXPECT_FALSE(p.timestamp.utc);

    // Text with a zone designator stays in UTC; without one it is local.
    p = Product::fromJson(parse(R"({"timestamp":"2025-03-01T19:45:00.5Z"})"));
    EXPECT_TRUE(p.timestamp.utc);
    EXPECT_EQ(corvane::toIsoString(p.timestamp), "2025-03-01T19:45:00.500Z");
    // An offset is converted to UTC and not kept: 14:45 at +01:00 becomes 13:45Z.
    p = Product::fromJson(parse(R"({"timestamp":"2025-03-01T14:45:00+01:00"})"));
    EXPECT_EQ(corvane::toIsoString(p.timestamp), "2025-03-01T13:45:00.000Z");
    // A date alone means local midnight, so no Z appears.
    p = Product::fromJson(parse(R"({"timestamp":"2025-03-01"})"));
    EXPECT_EQ(corvane::toIsoString(p.timestamp), "2025-03-01T00:00:00.000");
    // A space may stand in for the T. Six fraction digits are printed when the microseconds need
    // them, while .5 above is padded to .500.
    p = Product::fromJson(parse(R"({"timestamp":"2025-03-01 13:45:09.123456"})"));
    EXPECT_EQ(corvane::toIsoString(p.timestamp), "2025-03-01T13:45:09.123456");

    corvane::log::LogCapture quiet;
    // A bare number is refused even though a cloud::Timestamp holds one, and month 13 is an error,
    // not a roll-over into the next year.
    for (const char* bad : {R"({"timestamp":1740836700000})", R"({"timestamp":"yesterday"})",
                            R"({"timestamp":"2025-13-01"})", R"({"timestamp":true})"}) {
        EXPECT_THROW(Product::fromJson(parse(bad)), std::exception) << bad;
    }
}

TEST(ProductReader, ListsMustHoldMaps) {
    corvane::log::LogCapture quiet;
    // The last entry has the right shape, a list of maps, but its element fails to read; that
    // failure must reach the caller and not just drop the topping.
    for (const char* bad : {R"({"toppings":{"id":"a"}})", R"({"toppings":["a"]})", R"({"supplies":"none"})",
                            R"({"packageProducts":[1]})", R"({"toppings":[{"precio":"5"}]})"}) {
        EXPECT_THROW(Product::fromJson(parse(bad)), std::exception) << bad;
    }
    // An empty list differs from a missing key: supplies and packageProducts then hold an empty
    // vector instead of nothing.
    const Product p = Product::fromJson(parse(R"({"toppings":[],"supplies":[],"packageProducts":[]})"));
    ASSERT_TRUE(p.supplies.has_value());
    EXPECT_TRUE(p.supplies->empty());
    ASSERT_TRUE(p.packageProducts.has_value());
}

TEST(ProductReader, NestedFailureLogsOnePairPerEnclosingProductInnermostFirst) {
    corvane::log::LogCapture capture;
    const auto bad = parse(R"({"id":"outer","toppings":[{"id":"inner","precio":"5"}]})");
    EXPECT_THROW(Product::fromJson(bad), std::exception);
    const auto lines = capture.consoleLines();
    // Each failing product logs a message and then its map. The inner one logs and passes the
    // exception on, then the outer one does the same: 2 + 2 = 4 lines.
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 tests for a prefix, so the exception's own wording after the dash is
    // left open.
    EXPECT_EQ(lines[0].rfind("❌ Error parsing product: inner - ", 0), 0u) << lines[0];
    // The dump prints text without quotes, so the faulty text "5" looks like a number here.
    EXPECT_EQ(lines[1], "{id: inner, precio: 5}");
    EXPECT_EQ(lines[2].rfind("❌ Error parsing product: outer - ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("{id: outer, toppings: [", 0), 0u);

    capture.clear();
    EXPECT_THROW(Product::fromJson(parse(R"({"precio":"x"})")), std::exception);
    EXPECT_EQ(capture.consoleLines().at(0).rfind("❌ Error parsing product: null - ", 0), 0u);
}

TEST(SupplyReader, RequiredFieldsAndStrictFlags) {
    const Supply s = Supply::fromJson(parse(R"({"product":{"id":"pan"},"quantity":2})"));
    EXPECT_EQ(s.product.id, "pan");
    EXPECT_DOUBLE_EQ(s.quantity, 2.0);
    EXPECT_FALSE(s.isDefault);
    EXPECT_FALSE(s.isOptional);
    const Supply t =
        Supply::fromJson(parse(R"({"product":{"id":"q"},"quantity":1.5,"isDefault":true,"isOptional":true})"));
    EXPECT_TRUE(t.isDefault);
    EXPECT_TRUE(t.isOptional);

    corvane::log::LogCapture quiet;
    // Product and quantity must both be present and of the right kind. The flags are stricter than
    // Product's active: the text "true" and the number 1 are errors here, though a missing flag
    // still means false.
    for (const char* bad : {R"({"quantity":1})", R"({"product":null,"quantity":1})", R"({"product":{"id":"a"}})",
                            R"({"product":{"id":"a"},"quantity":"1"})", R"({"product":"a","quantity":1})",
                            R"({"product":{"id":"a"},"quantity":1,"isDefault":"true"})",
                            R"({"product":{"id":"a"},"quantity":1,"isOptional":1})"}) {
        EXPECT_THROW(Supply::fromJson(parse(bad)), std::exception) << bad;
    }
    EXPECT_THROW(PackageItem::fromJson(parse(R"({"product":{"id":"a"}})")), std::exception);
    EXPECT_THROW(PackageItem::fromJson(parse(R"({"quantity":1})")), std::exception);
    EXPECT_DOUBLE_EQ(PackageItem::fromJson(parse(R"({"product":{"id":"a"},"quantity":1})")).quantity, 1.0);
}

std::vector<std::string> keysOf(const cloud::Map& m) { return m.keys(); }

TEST(ProductWriter, KeyOrderAndKinds) {
    Product p = product("p", "", 25);
    p.costo = 10;
    p.inventarioMinimo = 4;
    p.timestamp = corvane::DateTime::fromQDateTime(kNow);
    const cloud::Map m = p.toJson();
    // The whole key list is compared in order, so adding, renaming or moving a key fails here.
    // inventarioMinimo was set to 4 above yet has no key.
    EXPECT_EQ(keysOf(m),
              (std::vector<std::string>{"id", "orgId", "type", "name", "description", "categoria", "costo", "precio",
                                        "stock", "sku", "active", "isCoockable", "unidad", "packageProducts",
                                        "supplies", "toppings", "imageUrl", "timestamp"}));
    EXPECT_TRUE(m.get("precio").isDouble());
    // A whole amount stays a double and prints as 25.0, so it does not turn into an integer on its
    // way through text.
    EXPECT_EQ(cloud::toJsonText(m.get("precio")), "25.0");
    EXPECT_TRUE(m.get("costo").isDouble());
    // Unset optionals are written as null under their key, not left out; toppings has no unset
    // state and is written as a list.
    EXPECT_TRUE(m.get("stock").isNull());
    EXPECT_TRUE(m.get("sku").isNull());
    EXPECT_TRUE(m.get("isCoockable").isNull());
    EXPECT_TRUE(m.get("packageProducts").isNull());
    EXPECT_TRUE(m.get("supplies").isNull());
    EXPECT_TRUE(m.get("toppings").isList());
    EXPECT_EQ(m.get("timestamp"), cloud::Value("2025-03-01T13:45:00.000"));

    Supply s{product("q", "", 15), 1, true, false};
    EXPECT_EQ(keysOf(s.toJson()), (std::vector<std::string>{"product", "quantity", "isDefault", "isOptional"}));
    EXPECT_TRUE(s.toJson().get("quantity").isDouble());
    PackageItem item{product("r", ""), 2};
    EXPECT_EQ(keysOf(item.toJson()), (std::vector<std::string>{"product", "quantity"}));
}

TEST(ProductWriter, RoundTripKeepsEverythingButTheMinimumStock) {
    Product cheese = product("queso", "", 15);
    cheese.name = "Queso extra";
    Product bbq = product("bbq", "", 5);
    // A local time with microseconds inside a nested product, to check that precision survives
    // below the top level as well.
    bbq.timestamp = corvane::DateTime{1740836700123456, false};
    Product fries = product("papas", "", 25, {bbq});
    fries.supplies = std::vector<Supply>{{bbq, 1, false, true}};

    Product p = product("hamb", "", 89.5, {cheese, fries});
    p.orgId = "org";
    p.type = "Producto";
    p.name = "Hamburguesa";
    p.description = "Clásica";
    p.categoria = "cat";
    p.costo = 40;
    p.stock = 12;
    p.inventarioMinimo = 3;
    p.unidad = "pieza";
    p.imageUrl = "https://img";
    // fries brings its own topping and supply, so the reader and writer must recurse through both
    // lists.
    p.supplies = std::vector<Supply>{{cheese, 1, false, true}, {fries, 1, true, true}};
    p.packageProducts = std::vector<PackageItem>{{cheese, 2}};
    p.sku = "7501000000011";
    p.active = false;
    p.isCoockable = true;
    p.timestamp = *corvane::parseIsoDateTime("2025-03-01T19:45:00.25Z");

    // Through the JSON text too, as the sold lines travel.
    const Product back = Product::fromJson(cloud::mapFromJson(cloud::Json::parse(cloud::toJsonText(p.toJson()))));
    Product expected = p;
    // The writer drops the minimum stock of 3, so reading back gives the default 0; every other
    // field must match.
    expected.inventarioMinimo = 0;
    EXPECT_EQ(back, expected);
    EXPECT_EQ(corvane::toIsoString(back.timestamp), "2025-03-01T19:45:00.250Z");
}

TEST(ProductOptions, SelectionKey) {
    const Product x = product("X", ""), a = product("A", "", 0, {x}), b = product("B", "");
    struct Case {
        Product product;
        std::string key;
    };
    // The key is the product's id, followed by the sorted keys of its options in brackets when
    // there are any. For {b, a} the parts are "B" and "A(X)", giving P(A(X)+B) whatever order they
    // were picked in. A repeated option is kept, as in P(B+B).
    const Case cases[] = {
        {product("P", ""), "P"},
        {product("P", "", 0, {b, a}), "P(A(X)+B)"},
        {product("P", "", 0, {a, b}), "P(A(X)+B)"},
        {product("P", "", 0, {product("b", ""), product("a", "")}), "P(a+b)"},
        {product("P", "", 0, {product("a", ""), product("B", "")}), "P(B+a)"},  // character codes, not locale
        {product("P", "", 0, {b, b}), "P(B+B)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.product.selectionKey(), c.key);
}

TEST(ProductOptions, OptionsTotal) {
    EXPECT_EQ(Product::optionsTotal(nullptr), 0.0);
    EXPECT_EQ(Product::optionsTotal(std::vector<Product>{}), 0.0);
    const std::vector<Product> options{product("a", "", 10, {product("x", "", 5)}), product("b", "", 3)};
    // Options of options count too: 10 + 5 + 3 = 18.
    EXPECT_DOUBLE_EQ(Product::optionsTotal(options), 18.0);
    const std::vector<Product> deep{product("a", "", 1, {product("b", "", 2, {product("c", "", 4)})})};
    EXPECT_DOUBLE_EQ(Product::optionsTotal(deep), 7.0);
}

TEST(ProductOptions, CopyWithReplacesOnlyTheOptions) {
    Product p = product("p", "", 10, {product("old", "", 1)});
    p.name = "n";
    p.supplies = std::vector<Supply>{{product("s", ""), 1, false, true}};
    const Product c = p.copyWith({product("new", "", 2)});
    ASSERT_EQ(c.toppings.size(), 1u);
    EXPECT_EQ(c.toppings[0].id, "new");
    // Comparing with a copy of p that differs only in toppings would reveal any other field lost
    // by copyWith, such as name or supplies.
    Product expected = p;
    expected.toppings = c.toppings;
    EXPECT_EQ(c, expected);
    EXPECT_EQ(p.toppings[0].id, "old");
}

}  // namespace
