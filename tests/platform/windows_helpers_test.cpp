// The plain helpers behind the Windows host: text conversion, arguments, DPI scaling, title-bar theme and
// the program's version.
#include "platform/app_version.h"
#include "platform/win/text.h"
#include "platform/win/window_metrics.h"

#include <gtest/gtest.h>

namespace {

using corvane::win::TitleBarTheme;
using corvane::win::WindowRect;

const std::u16string kHigh(1, char16_t(0xD83C));  // the first half of a surrogate pair
const std::u16string kLow(1, char16_t(0xDF55));   // the second half

TEST(WindowsText, Utf16ToUtf8) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Corvane POS", "Corvane POS"},
        {u"ñandú",
         "\xC3\xB1"
         "and\xC3\xBA"},
        {u"€ 5", "\xE2\x82\xAC 5"},
        {u"\U0001F355", "\xF0\x9F\x8D\x95"},  // a pair: one four-byte character
        {kHigh + kLow + u"!", "\xF0\x9F\x8D\x95!"},
        {u"a" + kHigh, ""},        // high half at the end
        {kHigh + u"b", ""},        // high half followed by a plain character
        {u"a" + kLow + u"b", ""},  // low half alone
        {kLow + kHigh, ""},        // halves in the wrong order
        {std::u16string(1, char16_t(0x7FF)) + std::u16string(1, char16_t(0x800)), "\xDF\xBF\xE0\xA0\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(corvane::win::utf16ToUtf8(c.in.c_str()), c.out);
    }
    EXPECT_EQ(corvane::win::utf16ToUtf8(nullptr), "");
}

TEST(WindowsText, ArgumentsWithoutTheProgram) {
    struct Case {
        std::vector<std::u16string> argv;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{}, {}},
        {{u"C:\\Corvane\\corvane-pos.exe"}, {}},
        {{u"corvane-pos.exe", u"--debug", u"ñ"}, {"--debug", "\xC3\xB1"}},
        // A broken argument becomes empty; the others stay in order.
        {{u"corvane-pos.exe", u"uno", u"x" + kLow, u"tres"}, {"uno", "", "tres"}},
    };
    for (const Case& c : cases) EXPECT_EQ(corvane::win::argumentsWithoutProgram(c.argv), c.args);
}

TEST(WindowsWindow, LogicalPixelsScaledByTheMonitorsDpi) {
    struct Case {
        unsigned dpi;
        WindowRect scaled;
    };
    const WindowRect main{10, 10, 1280, 720};
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},   {120, {12, 12, 1600, 900}},  // 125 %: 12.5 truncated to 12
        {144, {15, 15, 1920, 1080}},                              // 150 %
        {168, {17, 17, 2240, 1260}},                              // 175 %: 17.5 truncated to 17
        {192, {20, 20, 2560, 1440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(corvane::win::scaleToDpi(main, c.dpi), c.scaled);
    }
    // Truncation toward zero, also left of or above the primary monitor.
    EXPECT_EQ(corvane::win::scaleToDpi({-10, 3, 1, 1}, 120), (WindowRect{-12, 3, 1, 1}));
}

TEST(WindowsWindow, TitleBarFollowsAppsUseLightTheme) {
    struct Case {
        std::optional<std::uint32_t> value;
        TitleBarTheme theme;
    };
    const Case cases[] = {
        {0u, TitleBarTheme::Dark},
        {1u, TitleBarTheme::Light},
        {2u, TitleBarTheme::Light},
        {std::nullopt, TitleBarTheme::Unchanged},
    };
    for (const Case& c : cases) EXPECT_EQ(corvane::win::titleBarTheme(c.value), c.theme);
}

TEST(AppVersion, ProductVersionSplitAtPlus) {
    struct Case {
        std::string product;
        corvane::AppVersion version;
    };
    const Case cases[] = {
        {"1.0.9+9", {"1.0.9", "9"}},
        {"2.1.0", {"2.1.0", ""}},
        {"3.0.0+", {"3.0.0", ""}},
        {"", {"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(corvane::splitProductVersion(c.product), c.version);
    // What this build carries.
    EXPECT_EQ(corvane::builtProductVersion(), "1.0.9+9");
    EXPECT_EQ(corvane::appVersion(), (corvane::AppVersion{"1.0.9", "9"}));
}

}  // namespace
