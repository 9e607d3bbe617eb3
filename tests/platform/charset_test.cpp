// The character-set conversion outside Windows (iconv), with the same names and the same refusals as the
// Windows code pages (the Windows check program runs the same cases there).
#include "platform/charset.h"

#include <gtest/gtest.h>

namespace {

namespace cs = corvane::charset;

TEST(Charset, EncodesAndDecodesTheKnownSetsAndRefusesWhatTheyLack) {
    struct Case {
        const char* charset;
        std::string utf8;
        std::optional<std::string> bytes;  // none: refused
    };
    const std::vector<Case> cases = {
        {"windows-1252",
         "\xC3\xB1"
         "and\xC3\xBA \xE2\x82\xAC",
         std::string("\xF1"
                     "and\xFA \x80")},
        {"CP1252", "caf\xC3\xA9", std::string("caf\xE9")},
        {"CP850",
         "\xC3\xB1"
         "and\xC3\xBA",
         std::string("\xA4"
                     "and\xA3")},
        {"ibm437", "\xC3\xB1", std::string("\xA4")},
        {"latin1", "caf\xC3\xA9", std::string("caf\xE9")},
        {"ISO-8859-15", "\xE2\x82\xAC", std::string("\xA4")},
        {"utf-8", "\xF0\x9F\x8D\x95", std::string("\xF0\x9F\x8D\x95")},
        {"us-ascii", "abc", std::string("abc")},
        {"windows-1252", "", std::string()},
        {"windows-1252", "\xF0\x9F\x8D\x95 pizza", std::nullopt},  // no such character in the set
        {"windows-1252", "\xC4\x8C", std::nullopt},                // no look-alike "C" for a C with caron
        {"us-ascii", "\xC3\xB1", std::nullopt},
        {"latin1", "\xC3", std::nullopt},  // not UTF-8
        {"klingon", "abc", std::nullopt},
        {"", "abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.utf8);
        EXPECT_EQ(cs::encode(c.utf8, c.charset), c.bytes);
        if (c.bytes) {
            EXPECT_EQ(cs::decode(*c.bytes, c.charset), c.utf8);
        }
    }
    EXPECT_EQ(cs::decode("\xC3", "utf-8"), std::nullopt);
    EXPECT_EQ(cs::decode("\x80", "us-ascii"), std::nullopt);
}

TEST(Charset, EveryKnownNameConverts) {
    for (const std::string& name : cs::knownCharsets()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(cs::charsetCodePage(name).has_value());
        EXPECT_EQ(cs::encode("Corvane POS 123", name), "Corvane POS 123");
        EXPECT_EQ(cs::decode("Corvane POS 123", name), "Corvane POS 123");
    }
    EXPECT_EQ(cs::charsetCodePage("WINDOWS-1252"), 1252u);
    EXPECT_EQ(cs::charsetCodePage("Shift_JIS"), 932u);
}

}  // namespace
