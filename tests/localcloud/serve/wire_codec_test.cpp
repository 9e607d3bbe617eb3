// The wire codec: every kind of value crosses a message and a query's answer unchanged, the answer's
// one-pass reader gives what the general reader gives (also on a large generated day and on answers
// written otherwise), broken answers fail as before, and answers past a megabyte arrive whole.
#include "cloud/firestore.h"
#include "localcloud/net/wire.h"
#include "localcloud/store/document_codec.h"
#include "remote_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using cloud::List;
using cloud::Map;
using cloud::Timestamp;
using cloud::Value;
namespace wire = localcloud::wire;
namespace store = localcloud::store;

namespace {

// Equal kinds, key order and bits (NaN equals NaN, 0.0 differs from -0.0).
bool same(const Value& a, const Value& b);

// Walks both maps in step and compares by position, so equal keys in a different order count as
// different. The size check has to come first: the loop tests only the end of a, and ib would run
// past the end of b if b were shorter.
bool sameMap(const Map& a, const Map& b) {
    if (a.size() != b.size()) return false;
    auto ib = b.begin();
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || !same(ia->second, ib->second)) return false;
    return true;
}

// The type check keeps the integer 5 apart from the real 5.0. Lists and maps recurse through here,
// so a real at any depth gets the bit comparison, while the remaining kinds use Value's own ==.
bool same(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::Type::Double:
            // Plain == would be wrong twice here: it calls 0.0 and -0.0 equal, though their sign
            // bits differ, and calls NaN unequal to itself. Two NaNs match whatever their bits.
            return (std::isnan(a.asDouble()) && std::isnan(b.asDouble())) ||
                   std::bit_cast<std::uint64_t>(a.asDouble()) == std::bit_cast<std::uint64_t>(b.asDouble());
        case Value::Type::List: {
            if (a.asList().size() != b.asList().size()) return false;
            for (std::size_t i = 0; i < a.asList().size(); ++i)
                if (!same(a.asList()[i], b.asList()[i])) return false;
            return true;
        }
        case Value::Type::Map: return sameMap(a.asMap(), b.asMap());
        default: return a == b;
    }
}

// Writes the envelope by hand and leaves paths and documents to the codec, so quotes in a path are
// escaped. No documents gives {"docs":[]}.
QByteArray answerOf(const std::vector<std::pair<std::string, Map>>& docs) {
    // As the served cloud writes a query's answer.
    QByteArray out = "{\"docs\":[";
    bool first = true;
    for (const auto& [path, data] : docs) {
        // The comma belongs to the start of each document but the first, so none is left hanging
        // before the closing bracket.
        out += first ? "{\"path\":" : ",{\"path\":";
        first = false;
        wire::appendText(out, path);
        out += ",\"data\":";
        store::appendDocument(out, data);
        out += '}';
    }
    return out + "]}";
}

// The answer read the general way: the whole message decoded, then taken apart.
std::vector<std::pair<std::string, Map>> readGenerally(const QByteArray& answer) {
    std::vector<std::pair<std::string, Map>> out;
    // A reference only for documents whose own keys do not start with a dollar sign, since a
    // reader of whole messages could take such data for a wrapper. The tests with dollar keys at
    // the top of a document compare with the original map instead.
    const Map message = wire::decode(answer);
    for (const Value& d : message.get("docs").asList())
        out.emplace_back(d.asMap().get("path").asString(), d.asMap().get("data").asMap());
    return out;
}

// Order matters: document i of the answer must be document i of the expected list. The size is
// asserted because the loop indexes both lists; a mismatch leaves this helper but not the test
// that called it.
void expectSameDocs(const std::vector<cloud::DocumentSnapshot>& got,
                    const std::vector<std::pair<std::string, Map>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].path(), want[i].first);
        EXPECT_TRUE(got[i].exists());
        EXPECT_TRUE(sameMap(got[i].data(), want[i].second)) << want[i].first;
    }
}

// One value to send across, with the name that a failure's trace shows.
struct KindCase {
    const char* name;
    Value value;
};

// The values sit where a text format easily loses something: the ends of the int64 range, whole
// reals that could come back as integers, reals JSON has no number for, and texts or maps shaped
// like the codec's own wrappers. Timestamps count microseconds from 1970, so the early ones are
// negative.
std::vector<KindCase> kindCases() {
    return {
        {"null", Value()},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"negative", -42},
        {"int64 max", std::numeric_limits<std::int64_t>::max()},
        {"int64 min", std::numeric_limits<std::int64_t>::min()},
        {"real", 0.1},
        {"whole real", 5.0},
        {"negative zero", -0.0},
        {"huge real", 1e300},
        {"real past 1e21", 1e21},
        {"tiny real", 5e-324},
        {"NaN", std::nan("")},
        {"infinity", HUGE_VAL},
        {"minus infinity", -HUGE_VAL},
        {"plain text", "Hamburguesa"},
        {"empty text", ""},
        {"escapes", "comillas \" barra \\ / salto\nretorno\r tab\t \b \f fin"},
        {"control bytes", std::string("\x01\x1f\x7f", 3)},
        {"non-ASCII", "Niño café € 😀 中文"},
        {"text like a wrapper", "{\"$ts\":\"x\"}"},
        {"epoch", Timestamp{0}},
        {"a day", Timestamp{1749945600123456}},
        {"before 1970", Timestamp{-1234567}},
        {"year 1", Timestamp{-62135596800LL * 1000000}},
        {"year 9999", Timestamp{253402300799999999LL}},
        {"empty list", List{}},
        {"empty map", Map{}},
        {"list of kinds", List{1, 2.5, "x", nullptr, true, Timestamp{5}, List{List{}}, Map{{"k", 1}}}},
        {"nested maps", Map{{"a", Map{{"b", Map{{"c", List{Map{}}}}}}}}},
        {"map with a $ key", Map{{"$odd", "kept"}, {"n", 1}}},
        {"map named $map", Map{{"$map", Map{{"x", 1}}}}},
    };
}

}  // namespace

TEST(WireCodec, EveryKindCrossesAMessageAndAnAnswerUnchanged) {
    for (const auto& c : kindCases()) {
        SCOPED_TRACE(c.name);
        // The second key makes the reader carry on after the value under test; one that stopped
        // too early or too late would lose or spoil the tail.
        const Map doc{{"v", c.value}, {"tail", "x"}};
        EXPECT_TRUE(sameMap(wire::decode(wire::encode(doc)), doc));
        // Inside a query's answer: encoded, and spliced from the decode cache when read from the store.
        store::clearDecodeCache();
        // Blanks after the opening brace are legal JSON, so they lengthen the text without
        // changing what it decodes to.
        std::string stored = store::encodeDocument(doc);
        stored.insert(1, std::string(300, ' '));  // long enough to be cached
        const auto shared = store::decodeShared(stored);
        const QByteArray answer = answerOf({{"c/encoded", doc}, {"c/stored", *shared}});
        const auto docs = wire::decodeDocs(answer);
        // Both documents are held against the original map rather than the general reader's
        // result, so a mistake common to both readers would still show.
        expectSameDocs(docs, {{"c/encoded", doc}, {"c/stored", doc}});
    }
}

TEST(WireCodec, DocumentsWhoseKeysStartWithDollarKeepThem) {
    // A document's own keys are never taken for a wrapper, whatever they are.
    for (const Map& doc : {Map{{"$odd", 1}}, Map{{"$map", Map{{"x", 1}}}}, Map{{"$ts", "2025"}}}) {
        // The three maps are an unknown dollar key, the exact shape of a map wrapper, and the
        // shape of a timestamp wrapper around text that is no full timestamp. As the top level of
        // a document, each has to come back as an ordinary map.
        const auto docs = wire::decodeDocs(answerOf({{"c/d", doc}}));
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_TRUE(sameMap(docs[0].data(), doc));
    }
}

TEST(WireCodec, AStoredDocumentGoesOutAsTheTextItWasReadFrom) {
    store::clearDecodeCache();
    // The 400-letter note makes the text long enough for the decode cache to keep.
    const Map doc{{"id", "ord-1"}, {"note", std::string(400, 'n')}, {"total", 267.0}};
    // Blanks the codec never writes: only the stored text itself has them.
    std::string stored = store::encodeDocument(doc);
    stored.insert(1, "  ");
    const auto shared = store::decodeShared(stored);
    QByteArray out;
    // Passes the very map that decodeShared returned, not a copy. The two extra blanks in the
    // output prove that the stored text was reused, since encoding the map afresh would drop them.
    store::appendDocument(out, *shared);
    EXPECT_EQ(out.toStdString(), stored);
    // A map the cache does not hold (a copy, or one dropped from the cache) is encoded.
    const Map copy = *shared;
    // appendDocument adds to what is already there, so the buffer is emptied before each
    // comparison.
    out.clear();
    store::appendDocument(out, copy);
    EXPECT_EQ(out.toStdString(), store::encodeDocument(doc));
    // The map itself lives on through shared; only the cache's link from it to its text is gone,
    // so the same object is now encoded without the blanks.
    store::clearDecodeCache();
    out.clear();
    store::appendDocument(out, *shared);
    EXPECT_EQ(out.toStdString(), store::encodeDocument(doc));
}

TEST(WireCodec, EncodedTextIsTheCodecsOwn) {
    // Fixes the exact text, which a round trip alone would not. A whole real keeps its ".0" so
    // that it reads back as a real, exponents begin between 1e20 and 1e21, and NaN and the
    // infinities go in a wrapper. Byte 0x01 is escaped but 0x7f goes out raw. Timestamp -1 is one
    // microsecond before 1970, hence 23:59:59.999999 on the day before.
    const std::vector<std::pair<Value, std::string>> cases = {
        {5.0, "5.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {2.5e-8, "2.5e-08"},
        {std::nan(""), "{\"$double\":\"NaN\"}"},
        {-HUGE_VAL, "{\"$double\":\"-Infinity\"}"},
        {std::string("a\"\\\n\x01\x7f"), "\"a\\\"\\\\\\n\\u0001\x7f\""},
        {Timestamp{-62135596800LL * 1000000}, "{\"$ts\":\"0001-01-01T00:00:00.000000Z\"}"},
        {Timestamp{1749945600123456}, "{\"$ts\":\"2025-06-15T00:00:00.123456Z\"}"},
        {Timestamp{-1}, "{\"$ts\":\"1969-12-31T23:59:59.999999Z\"}"},
        {Timestamp{253402300800000000LL}, "{\"$ts\":\"10000-01-01T00:00:00.000000Z\"}"},
        {Map{{"$k", 1}}, "{\"$map\":{\"$k\":1}}"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        // The value sits under a key because encodeDocument takes a map; this also makes the last
        // case a nested map, which is where the $map wrapper appears.
        EXPECT_EQ(store::encodeDocument(Map{{"v", value}}), "{\"v\":" + text + "}");
    }
}

TEST(WireCodec, AnswersWrittenOtherwiseReadAsTheGeneralReaderReadsThem) {
    const Map a{{"n", 1}, {"t", "x"}};
    // These texts hold closing brackets, a backslash, a quote and an opening brace. A reader that
    // counts brackets without skipping over strings would end the document in the wrong place.
    const Map b{{"list", List{1, "]}", "\\\"{"}}};
    const std::vector<std::pair<std::string, QByteArray>> answers = {
        {"no documents", "{\"docs\":[]}"},
        {"blanks", " { \"docs\" : [ { \"path\" : \"c/a\" , \"data\" : {\"n\":1,\"t\":\"x\"} } ] } "},
        {"other key order", "{\"docs\":[{\"data\":{\"n\":1,\"t\":\"x\"},\"path\":\"c/a\"}]}"},
        {"escaped path", "{\"docs\":[{\"path\":\"c/a\\\"b\",\"data\":{\"n\":1,\"t\":\"x\"}}]}"},
        {"brackets in text", answerOf({{"c/b", b}, {"c/a", a}})},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // The expected result is whatever the general reader makes of the same bytes, so the two
        // must agree on blanks, on data coming before path and on escapes in a path.
        expectSameDocs(wire::decodeDocs(answer), readGenerally(answer));
    }
}

TEST(WireCodec, BrokenAnswersFail) {
    // The long second document decides where the halved answer breaks: the whole is 371 bytes and
    // the run of letters covers offsets 66 to 365, so a cut at 185 falls inside an open string.
    const QByteArray good = answerOf({{"c/a", Map{{"n", 1}}}, {"c/b", Map{{"s", std::string(300, 's')}}}});
    // In order: the last brace missing, a cut in mid-text, a stray byte after a complete answer, a
    // key without a value, an object closed by a square bracket, a string that never ends, and no
    // bytes at all.
    std::vector<QByteArray> broken = {
        good.left(good.size() - 1),
        good.left(good.size() / 2),
        good + "x",
        "{\"docs\":[{\"path\":\"c/a\",\"data\":{\"n\":}}]}",
        "{\"docs\":[{\"path\":\"c/a\",\"data\":{\"n\":1]}]}",
        "{\"docs\":[{\"path\":\"c/a\",\"data\":{\"n\":\"open}}]}",
        "",
    };
    for (const auto& answer : broken) {
        SCOPED_TRACE(answer.toStdString());
        try {
            wire::decodeDocs(answer);
            // Reached only when decodeDocs returns normally. ADD_FAILURE records the failure
            // without throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "a broken answer was read";
        } catch (const cloud::Exception& e) {
            EXPECT_EQ(e.code(), "invalid-argument");
        }
    }
}

TEST(WireCodec, ALargeGeneratedDayReadsAsTheGeneralReaderReadsIt) {
    // The fixed seed makes a failing day come up again on the next run.
    std::mt19937_64 rng(35);
    const std::vector<std::string> words = {"Hamburguesa", "clásica",   "\"doble\"", "con\nqueso", "€",
                                            "😀",           "tab\there", "barra\\",   "x",          ""};
    auto word = [&] { return words[rng() % words.size()]; };
    // Mixes whole reals, which must not turn into integers, hundredths as in prices, small binary
    // fractions with many decimal digits, and negative ones such as -1/3 and -1/7 that have no
    // finite decimal form.
    auto real = [&]() -> Value {
        switch (rng() % 4) {
            case 0: return static_cast<double>(rng() % 1000);
            case 1: return static_cast<double>(rng() % 100000) / 100.0;
            case 2: return std::ldexp(static_cast<double>(rng() % 1000), -static_cast<int>(rng() % 60));
            default: return -1.0 / static_cast<double>(1 + rng() % 7);
        }
    };
    store::clearDecodeCache();
    std::vector<std::pair<std::string, Map>> day;
    for (int i = 0; i < 3000; ++i) {
        List lines;
        // The limit is drawn again before every pass, so an order has at most three lines and
        // seldom that many: 3/4 × 2/4 × 1/4, or 3 in 32.
        for (int l = 0; l < static_cast<int>(rng() % 4); ++l)
            lines.push_back(Map{{"name", word() + " " + word()},
                                {"price", real()},
                                {"quantity", static_cast<std::int64_t>(rng() % 5)},
                                {"extras", rng() % 2 ? Value(List{word(), Map{}}) : Value()}});
        Map order{{"id", "ord-" + std::to_string(i)},
                  {"orderNumber", i},
                  {"comment", rng() % 3 ? Value(word() + word()) : Value()},
                  {"products", std::move(lines)},
                  {"total", real()},
                  {"printed", rng() % 2 == 0},
                  {"timestamp", Timestamp{1749945600000000LL + static_cast<std::int64_t>(rng() % 86400000000ULL)}},
                  {"note", std::string(rng() % 600, 'n')}};
        // Half as a store hands them out (decoded from their text), half as a writer has them.
        if (i % 2) order = *store::decodeShared(store::encodeDocument(order));
        day.emplace_back("orders/ord-" + std::to_string(i), std::move(order));
    }
    const QByteArray answer = answerOf(day);
    const auto docs = wire::decodeDocs(answer);
    // The first check holds the two readers against each other, the second holds the result
    // against what was written; only the second would catch an error they share.
    expectSameDocs(docs, readGenerally(answer));
    expectSameDocs(docs, day);
}

TEST(WireCodec, AnswersPastAMegabyteArriveWhole) {
    remotetest::ServedCloud cloud;
    // Past the size at which the server hands the body to the socket apart from its head.
    std::vector<std::pair<std::string, Map>> docs;
    // 600 names of 3000 letters make 1,800,000 bytes before any other field is counted.
    for (int i = 0; i < 600; ++i)
        docs.emplace_back("products/big-" + std::to_string(i),
                          Map{{"orgId", "org-demo"}, {"name", std::string(3000, 'a' + i % 26)}, {"n", i}});
    cloud.bulkSet(docs);
    auto t = cloud.terminal();
    remotetest::ServedCloud::signIn(*t, cloud.cashier);
    // The same terminal asks twice, so the answer that follows a large one has to be whole as
    // well.
    for (int round = 0; round < 2; ++round) {
        const auto snap =
            testsupport::await(t->firestore().collection("products").where("orgId", cloud::Op::Eq, "org-demo").get());
        // The 600 documents added here plus the two products of this organization that the served
        // cloud already has.
        ASSERT_EQ(snap.size(), 602u);
        for (const auto& d : snap.docs()) {
            if (d.path().starts_with("products/big-")) {
                // The expected letter comes from the document's own n, so n = 27 wants a run of
                // 'b'. A name cut short, or one that belongs to a neighbouring document, would not
                // match.
                EXPECT_EQ(d.get("name").asString(), std::string(3000, 'a' + d.get("n").asInt() % 26));
            }
        }
    }
}

TEST(WireCodec, ADocumentWhoseFirstKeyStartsWithDollarCrossesAQuery) {
    // Its text inside the answer looks like a wrapper to a reader of whole messages; it is a document.
    remotetest::ServedCloud cloud;
    // The dollar key comes first in the text, and orgId is there so that the query below finds the
    // document.
    const Map odd{{"$odd", 1}, {"orgId", "org-demo"}};
    cloud.bulkSet({{"products/odd", odd}});
    auto t = cloud.terminal();
    remotetest::ServedCloud::signIn(*t, cloud.cashier);
    const auto snap =
        testsupport::await(t->firestore().collection("products").where("orgId", cloud::Op::Eq, "org-demo").get());
    ASSERT_EQ(snap.size(), 3u);
    // The loop passes over the other products, so without this flag an answer lacking the odd
    // document would go unnoticed.
    bool found = false;
    for (const auto& d : snap.docs()) {
        if (d.path() != "products/odd") continue;
        found = true;
        EXPECT_TRUE(sameMap(d.data(), odd));
    }
    EXPECT_TRUE(found);
}
