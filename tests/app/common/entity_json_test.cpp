// The reading rules of every entity, once: each value kind against each rule gives a result or a failure.
#include "common/entity_json.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// The kinds a stored field can have, in the order of the table's columns.
constexpr std::array<const char*, 9> kKinds = {"missing", "null", "true", "7", "2.5", "\"x\"", "ts", "list", "map"};

// Checks how the entityjson readers treat a stored field of each kind. docWith builds a document
// with one field f of the wanted kind, a RULE lambda reads it and turns the result into text
// through the show overloads, and the table test compares that text with the row's column, where a
// thrown EntityReadError counts as "!". The later tests take single readers further: error
// messages, flags and times stored as text, lists of maps, and optionals written back as values.
Map docWith(std::size_t kind) {
    Map m;
    switch (kind) {
        // Leaves f out altogether; case 1 stores a null instead, so the table can show that the
        // readers treat both alike.
        case 0: break;
        case 1: m.set("f", nullptr); break;
        case 2: m.set("f", true); break;
        case 3: m.set("f", 7); break;
        case 4: m.set("f", 2.5); break;
        case 5: m.set("f", "x"); break;
        case 6: m.set("f", cloud::Timestamp::fromSeconds(1700000000)); break;
        // The null and the number are there for textList: it drops the null and turns 3 into text,
        // giving [a,3], while text prints the whole list as [a, null, 3].
        case 7: m.set("f", List{Value("a"), Value(), Value(3)}); break;
        case 8: m.set("f", Map{{"k", 1}}); break;
    }
    return m;
}

template <typename T>
std::string show(const std::optional<T>& v) {
    if (!v) return "none";
    // Quotes keep the text "7" apart from the number 7, and the text "none" from no value. The
    // branch must be constexpr, since the concatenation does not compile for a double.
    if constexpr (std::is_same_v<T, std::string>)
        return "\"" + *v + "\"";
    else
        return Value(*v).toDisplayString();
}
std::string show(const std::optional<corvane::DateTime>& t) { return t ? std::to_string(t->micros) + "us" : "none"; }
std::string show(const std::string& s) { return "\"" + s + "\""; }
std::string show(bool b) { return b ? "true" : "false"; }
std::string show(double d) { return Value(d).toDisplayString(); }
std::string show(std::int64_t i) { return std::to_string(i); }
std::string show(const Map* m) { return m ? Value(*m).toDisplayString() : "none"; }
std::string show(const Map& m) { return Value(m).toDisplayString(); }
std::string show(const std::vector<std::string>& v) {
    std::string out = "[";
    for (const auto& s : v) out += (out.size() > 1 ? "," : "") + s;
    return out + "]";
}

using Rule = std::function<std::string(const Map&)>;
// The expression must call its document m. It runs inside the lambda, so a reader throws when the
// table loop calls the row, not while the table is built, and its result type picks the show
// overload.
#define RULE(expr) [](const Map& m) { return show(expr); }

struct Row {
    const char* rule;
    Rule read;
    // Follows the order of kKinds; a row with too few texts would still compile, with null
    // pointers at its end.
    std::array<const char*, 9> expected;  // "!" marks a failed read
};

}  // namespace

TEST(EntityJsonRules, EachKindAgainstEachRule) {
    using namespace entityjson;
    // A default stands in for a missing or null field, not for a wrong kind: number with default
    // -1 gives -1.0 for null but fails on text, and flag with default true gives false for 7. For
    // a wrong kind the loose readers give none where the strict ones fail. looseDateTime takes a
    // whole number as milliseconds, so 7 becomes 7000us.
    const std::vector<Row> table = {
        //                                                    missing  null    true      7       2.5      "x"    ts list
        //                                                    map
        {"text",
         RULE(text(m, "f")),
         {"\"\"", "\"\"", "\"true\"", "\"7\"", "\"2.5\"", "\"x\"", "\"Timestamp(seconds=1700000000, nanoseconds=0)\"",
          "\"[a, null, 3]\"", "\"{k: 1}\""}},
        {"optText",
         RULE(optText(m, "f")),
         {"none", "none", "\"true\"", "\"7\"", "\"2.5\"", "\"x\"", "\"Timestamp(seconds=1700000000, nanoseconds=0)\"",
          "\"[a, null, 3]\"", "\"{k: 1}\""}},
        {"looseText",
         RULE(looseText(m, "f")),
         {"none", "none", "none", "none", "none", "\"x\"", "none", "none", "none"}},
        {"strictOptText", RULE(strictOptText(m, "f")), {"none", "none", "!", "!", "!", "\"x\"", "!", "!", "!"}},
        {"requiredText", RULE(requiredText(m, "f")), {"!", "!", "!", "!", "!", "\"x\"", "!", "!", "!"}},
        {"number", RULE(number(m, "f", -1)), {"-1.0", "-1.0", "!", "7.0", "2.5", "!", "!", "!", "!"}},
        {"optNumber", RULE(optNumber(m, "f")), {"none", "none", "!", "7.0", "2.5", "!", "!", "!", "!"}},
        {"requiredNumber", RULE(requiredNumber(m, "f")), {"!", "!", "!", "7.0", "2.5", "!", "!", "!", "!"}},
        {"looseNumber",
         RULE(looseNumber(m, "f")),
         {"none", "none", "none", "7.0", "2.5", "none", "none", "none", "none"}},
        {"flag",
         RULE(flag(m, "f", true)),
         {"true", "true", "true", "false", "false", "false", "false", "false", "false"}},
        {"optFlag",
         RULE(optFlag(m, "f")),
         {"none", "none", "true", "false", "false", "false", "false", "false", "false"}},
        {"strictFlag", RULE(strictFlag(m, "f", true)), {"true", "true", "true", "!", "!", "!", "!", "!", "!"}},
        {"strictOptFlag", RULE(strictOptFlag(m, "f")), {"none", "none", "true", "!", "!", "!", "!", "!", "!"}},
        {"looseFlag",
         RULE(looseFlag(m, "f")),
         {"none", "none", "true", "none", "none", "none", "none", "none", "none"}},
        {"isTrue",
         RULE(isTrue(m, "f")),
         {"false", "false", "true", "false", "false", "false", "false", "false", "false"}},
        {"integer", RULE(integer(m, "f", 1)), {"1", "1", "!", "7", "!", "!", "!", "!", "!"}},
        {"looseDateTime",
         RULE(looseDateTime(m, "f")),
         {"none", "none", "none", "7000us", "none", "none", "1700000000000000us", "none", "none"}},
        {"requiredMap", RULE(requiredMap(m, "f")), {"!", "!", "!", "!", "!", "!", "!", "!", "{k: 1}"}},
        {"optMap", RULE(optMap(m, "f")), {"none", "none", "!", "!", "!", "!", "!", "!", "{k: 1}"}},
        {"mapOrEmpty", RULE(mapOrEmpty(m, "f")), {"{}", "{}", "{}", "{}", "{}", "{}", "{}", "{}", "{k: 1}"}},
        {"textList", RULE(textList(m, "f")), {"[]", "[]", "!", "!", "!", "!", "!", "[a,3]", "!"}},
    };
    for (const Row& row : table) {
        for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
            std::string got;
            try {
                // The temporary document lives until the end of this statement, long enough for a
                // result that points into it, because show has made a string by then.
                got = row.read(docWith(kind));
            } catch (const EntityReadError&) {
                // Another exception type is not caught here and fails the test, so "!" stands for
                // this error alone.
                got = "!";
            }
            EXPECT_EQ(got, row.expected[kind]) << row.rule << " on " << kKinds[kind];
        }
    }
}

TEST(EntityJsonRules, FailuresNameTheFieldAndAreCloudTypeErrors) {
    try {
        entityjson::requiredText(Map{{"name", 3}}, "name");
        FAIL() << "no failure";
    } catch (const cloud::TypeError& e) {
        EXPECT_STREQ(e.what(), "type 'int' is not a subtype of type 'String' (field \"name\")");
    }
}

TEST(EntityJsonRules, FlagsStoredAsTextAndTimesAsTextOrTimestamps) {
    using namespace entityjson;
    // In these two checks the default is the opposite of the expected result, so the answer must
    // come from the stored text.
    EXPECT_TRUE(flag(Map{{"f", "TRUE"}}, "f", false));
    EXPECT_FALSE(flag(Map{{"f", "yes"}}, "f", true));
    EXPECT_FALSE(isTrue(Map{{"f", "true"}}, "f"));

    const corvane::DateTime fromText = requiredDateTime(Map{{"t", "2025-03-01T19:45:00.000Z"}}, "t");
    const corvane::DateTime fromStamp =
        requiredDateTime(Map{{"t", cloud::Timestamp::fromIsoUtc("2025-03-01T19:45:00.000000Z").value()}}, "t");
    EXPECT_EQ(fromText.micros, fromStamp.micros);
    EXPECT_THROW(requiredDateTime(Map{}, "t"), EntityReadError);
    EXPECT_THROW(requiredDateTime(Map{{"t", 5}}, "t"), EntityReadError);
    // Here the kind is right but the text is no date, which raises FormatError instead of
    // EntityReadError.
    EXPECT_THROW(requiredDateTime(Map{{"t", "ayer"}}, "t"), corvane::FormatError);
    EXPECT_THROW(timestampOrNow(Map{{"t", 5}}, "t"), corvane::FormatError);
    // The lenient time reads the same text and gives nothing where the strict one fails.
    EXPECT_EQ(looseDateTime(Map{{"t", "2025-03-01T19:45:00.000Z"}}, "t"), fromText);
    EXPECT_EQ(looseDateTime(Map{{"t", "ayer"}}, "t"), std::nullopt);
}

TEST(EntityJsonRules, ListsOfMapsAndOptionalsWrite) {
    using namespace entityjson;
    struct Item {
        std::string name;
        static Item fromJson(const Map& m) { return {requiredText(m, "name")}; }
        Map toJson() const { return Map{{"name", name}}; }
    };
    EXPECT_FALSE(optList<Item>(Map{}, "items", Item::fromJson));
    const auto items =
        optList<Item>(Map{{"items", List{Map{{"name", "a"}}, Map{{"name", "b"}}}}}, "items", Item::fromJson);
    ASSERT_TRUE(items);
    EXPECT_EQ(Value(mapList(*items)), Value(List{Map{{"name", "a"}}, Map{{"name", "b"}}}));
    // One element that is not a map fails the whole read; it is not skipped the way textList skips
    // a null.
    EXPECT_THROW(optList<Item>(Map{{"items", List{Value("a")}}}, "items", Item::fromJson), EntityReadError);
    EXPECT_THROW(optList<Item>(Map{{"items", "a"}}, "items", Item::fromJson), EntityReadError);

    EXPECT_TRUE(Value(std::optional<std::string>()).isNull());
    EXPECT_EQ(Value(std::optional<std::string>("x")), Value("x"));
    EXPECT_EQ(Value(std::optional<double>(2.0)), Value(2.0));
    // Holding false is not the same as being empty: it writes a bool, not null.
    EXPECT_TRUE(Value(std::optional<bool>(false)).isBool());
    EXPECT_TRUE(Value(std::optional<std::int64_t>(4)).isInt());
    EXPECT_TRUE(mapList(std::optional<std::vector<Item>>()).isNull());
}
