// The document codec: kinds survive a round trip, and documents read again come from the decode cache
// as independent copies, also when their texts look alike to the cache's hash.
#include "cloud/firestore.h"
#include "localcloud/store/decode_cache.h"
#include "localcloud/store/document_codec.h"

#include <gtest/gtest.h>

using cloud::List;
using cloud::Map;
using cloud::Value;
using namespace localcloud::store;

namespace {

Map bigOrder(const std::string& id) {
    List lines;
    for (int i = 0; i < 3; ++i)
        lines.push_back(Map{{"id", "prod-" + std::to_string(i)},
                            {"name", "Hamburguesa clásica \"doble\"\n"},
                            {"price", 89.5},
                            {"quantity", i + 1},
                            {"extra", Map{{"$odd", "kept"}}}});
    return Map{{"id", id},          {"orderNumber", 7},   {"status", "pending"},
               {"products", lines}, {"total", 267.0},     {"timestamp", cloud::Timestamp{1749945600123456}},
               {"flag", true},      {"nothing", Value()}, {"note", std::string(300, 'x')}};
}

}  // namespace

TEST(DocumentCodec, ReadingAgainGivesEqualIndependentCopies) {
    clearDecodeCache();
    const Map original = bigOrder("ord-1");
    const std::string text = encodeDocument(original);
    ASSERT_GE(text.size(), 256u);
    Map first = decodeDocument(text);
    EXPECT_EQ(first, original);
    EXPECT_TRUE(first.get("total").isDouble());
    EXPECT_TRUE(first.get("orderNumber").isInt());
    EXPECT_TRUE(first.get("timestamp").isTimestamp());
    first.set("status", "finished");  // a reader's change never reaches the next reader
    first["products"].asList().clear();
    const Map second = decodeDocument(text);
    EXPECT_EQ(second, original);
    EXPECT_EQ(second.get("products").asList().size(), 3u);

    // Another text is another document, even with the same id.
    Map changed = original;
    changed.set("status", "cancelled");
    EXPECT_EQ(decodeDocument(encodeDocument(changed)).get("status"), Value("cancelled"));
    EXPECT_EQ(decodeDocument(text).get("status"), Value("pending"));
}

TEST(DocumentCodec, BrokenTextFailsEveryTime) {
    std::string text = encodeDocument(bigOrder("ord-2"));
    text.pop_back();
    for (int i = 0; i < 2; ++i) {
        try {
            decodeDocument(text);
            FAIL() << "decoded a truncated document";
        } catch (const cloud::Exception& e) {
            EXPECT_EQ(e.code(), "data-loss");
        }
    }
}

TEST(DocumentCodec, TextsThatDifferOnlyWhereTheHashDoesNotLookAreBothCached) {
    clearDecodeCache();
    const std::string a = encodeDocument(bigOrder("ord-3"));
    // A byte of the note that the sampled hash skips.
    std::string b = a;
    const std::size_t note = a.find(std::string(300, 'x'));
    ASSERT_NE(note, std::string::npos);
    std::size_t at = note;
    for (; at < note + 300; ++at) {
        b[at] = 'y';
        if (DecodeCache::sampleHash(b) == DecodeCache::sampleHash(a)) break;
        b[at] = 'x';
    }
    ASSERT_LT(at, note + 300) << "every byte of the note is sampled";
    const auto first = decodeShared(a);
    const auto second = decodeShared(b);
    EXPECT_NE(first->get("note"), second->get("note"));
    EXPECT_EQ(decodeShared(a), first);  // both stay cached, each found by its own text
    EXPECT_EQ(decodeShared(b), second);
    EXPECT_EQ(first->get("note").asString(), std::string(300, 'x'));
}
