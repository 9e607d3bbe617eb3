/*
 * Pins down how cloud values keep their kind, order and content when they are read, shown,
 * compared or copied. Integers and reals stay distinct in JSON, in text and in the strict
 * accessors, but compare by number when sorted. Malformed or too deeply nested JSON has to end in
 * a cloud::TypeError. The tests share no state and need no store, so each can run alone.
 */
#include "cloud/value.h"
#include "cloud/value_json.h"
#include "cloud/value_text.h"

#include <gtest/gtest.h>

using cloud::List;
using cloud::Map;
using cloud::Value;

// The final comparison is exact, so the text must be in the form the writer produces: no blanks,
// keys in their original order (z before a), and 20.0 with its decimal, without which it would
// come back as an integer.
TEST(Value, JsonRoundTripKeepsKindsAndKeyOrder) {
    const std::string text = R"({"z":1,"a":20.0,"m":{"y":null,"b":[true,"x",3]},"n":-5})";
    const Value v = cloud::parseJsonText(text);
    ASSERT_TRUE(v.isMap());
    EXPECT_EQ(v.asMap().keys(), (std::vector<std::string>{"z", "a", "m", "n"}));
    EXPECT_TRUE(v["z"].isInt());
    EXPECT_TRUE(v["a"].isDouble());
    EXPECT_TRUE(v["n"].isInt());
    EXPECT_EQ(cloud::toJsonText(v), text);
}

TEST(Value, StrictAccessorsRefuseOtherKinds) {
    EXPECT_THROW(Value(2.0).asInt(), cloud::TypeError);
    EXPECT_THROW(Value(2).asDouble(), cloud::TypeError);
    EXPECT_THROW(Value("2").toDouble(), cloud::TypeError);
    EXPECT_DOUBLE_EQ(Value(2).toDouble(), 2.0);
    EXPECT_THROW(cloud::parseJsonText("{bad"), cloud::TypeError);
}

TEST(Value, DisplayStringsAndDoubles) {
    struct Case {
        Value v;
        std::string text;
    } cases[] = {
        {Value(), "null"},
        {Value(5.0), "5.0"},
        {Value(0.1), "0.1"},
        {Value(-3), "-3"},
        {Value(List{"caja-1"}), "[caja-1]"},
        {Value(Map{{"cash", "c"}, {"n", 1}}), "{cash: c, n: 1}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.toDisplayString(), c.text);
}

// The one text form: every reader that shows or compares a value as text goes through it, so integers,
// reals, booleans, null and nested values read the same everywhere.
TEST(Value, TextFormOfEveryKind) {
    // The three forms differ only for null. Empty text is a present value and gets no fallback,
    // and the text "null" is not taken for a missing one.
    struct Case {
        Value v;
        std::string display;              // toDisplayString(): null is "null"
        std::optional<std::string> text;  // asText(): null is missing
        std::string orFallback;           // asTextOr("—")
    } cases[] = {
        {Value(), "null", std::nullopt, "—"},
        {Value(""), "", "", ""},
        {Value("caja-1"), "caja-1", "caja-1", "caja-1"},
        {Value("null"), "null", "null", "null"},
        {Value(true), "true", "true", "true"},
        {Value(false), "false", "false", "false"},
        {Value(42), "42", "42", "42"},
        {Value(-7), "-7", "-7", "-7"},
        {Value(42.0), "42.0", "42.0", "42.0"},
        {Value(17.5), "17.5", "17.5", "17.5"},
        {Value(1e21), "1e+21", "1e+21", "1e+21"},
        {Value(cloud::Timestamp::fromSeconds(5, 1000)), "Timestamp(seconds=5, nanoseconds=1000)",
         "Timestamp(seconds=5, nanoseconds=1000)", "Timestamp(seconds=5, nanoseconds=1000)"},
        {Value(List{}), "[]", "[]", "[]"},
        {Value(List{1, 2.0, "x", Value(), true}), "[1, 2.0, x, null, true]", "[1, 2.0, x, null, true]",
         "[1, 2.0, x, null, true]"},
        {Value(Map{{"a", List{Map{{"b", 1}}}}, {"c", Value()}}), "{a: [{b: 1}], c: null}", "{a: [{b: 1}], c: null}",
         "{a: [{b: 1}], c: null}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.v.toDisplayString(), c.display);
        EXPECT_EQ(cloud::asText(c.v), c.text);
        EXPECT_EQ(cloud::asTextOr(c.v, "—"), c.orFallback);
    }
}

// Kinds sort as null, booleans, numbers, timestamps, text, lists, maps. Integers and reals share
// one place and mix by size: -1.5, 2, 2.5.
TEST(Value, CrossKindOrder) {
    const std::vector<Value> ascending = {
        Value(),    Value(false), Value(true),    Value(-1.5),         Value(2), Value(2.5), Value(cloud::Timestamp{5}),
        Value("a"), Value("b"),   Value(List{1}), Value(Map{{"a", 1}})};
    // Compares neighbours only, ten pairs for the eleven values.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i)
        EXPECT_TRUE(cloud::compareValues(ascending[i], ascending[i + 1]) < 0) << i;
    EXPECT_TRUE(cloud::compareValues(Value(2), Value(2.0)) == 0);
}

// Setting an existing key replaces its value in place, so "a" stays first. Order still plays no
// part in equality.
TEST(Value, MapSetKeepsPositionAndEqualityIgnoresOrder) {
    Map m{{"a", 1}, {"b", 2}};
    m.set("a", 3);
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(m, (Map{{"b", 2}, {"a", 3}}));
    const Value copy = Value(m);
    Value other = copy;
    // Changing one copy must not show in the other, which keeps its two keys.
    other.asMap().set("c", 1);
    EXPECT_EQ(copy.asMap().size(), 2u);
}

TEST(Timestamp, IsoUtcRoundTrip) {
    // Microseconds since 1970 in UTC; the last six digits become the fraction .123456.
    const cloud::Timestamp t{1740858300123456};
    const auto text = t.toIsoUtc();
    EXPECT_EQ(text, "2025-03-01T19:45:00.123456Z");
    EXPECT_EQ(cloud::Timestamp::fromIsoUtc(text), t);
    // Without the final Z the text does not say it is UTC, and the result is empty.
    EXPECT_FALSE(cloud::Timestamp::fromIsoUtc("2025-03-01T19:45:00"));
}

TEST(ValueJson, NestingIsBoundedWhenReadingOutsideJson) {
    auto arrays = [](int depth) {
        return cloud::Json::parse(std::string(static_cast<std::size_t>(depth), '[') +
                                  std::string(static_cast<std::size_t>(depth), ']'));
    };
    // Depth counts the containers, not the innermost number: objects(2) is {"a":{"a":1}}.
    auto objects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\":";
        text += "1";
        text += std::string(static_cast<std::size_t>(depth), '}');
        return cloud::Json::parse(text);
    };
    // The limit is inclusive: exactly kMaxJsonDepth levels are read, and one more is refused.
    EXPECT_NO_THROW(cloud::fromJson(arrays(cloud::kMaxJsonDepth)));
    EXPECT_NO_THROW(cloud::mapFromJson(objects(cloud::kMaxJsonDepth)));
    EXPECT_THROW(cloud::fromJson(arrays(cloud::kMaxJsonDepth + 1)), cloud::TypeError);
    EXPECT_THROW(cloud::mapFromJson(objects(cloud::kMaxJsonDepth + 1)), cloud::TypeError);
    // Deep enough to overflow the stack of an unbounded reader.
    EXPECT_THROW(cloud::fromJson(arrays(200'000)), cloud::TypeError);
    // Here the text itself is the input, so the parsing step has to withstand the depth as well
    // and report it with the same error type.
    EXPECT_THROW(cloud::parseJsonText(std::string(200'000, '[') + std::string(200'000, ']')), cloud::TypeError);
}
