/*
 * Converts UTF-16 to UTF-8 one code point at a time, joining surrogate pairs first, and applies
 * this to the program's arguments.
 */
#include "platform/win/text.h"

#include "platform/utf8.h"

#include <cstdint>

namespace corvane::win {

std::string utf16ToUtf8(const char16_t* text) {
    if (!text) return {};
    std::string out;
    for (const char16_t* p = text; *p; ++p) {
        std::uint32_t cp = *p;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return {};  // a low surrogate without its high half
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Reading p[1] stays in bounds: at the end it is the terminator, which fails the range
            // test.
            const std::uint32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) return {};  // a high surrogate without its low half
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::vector<std::string> argumentsWithoutProgram(const std::vector<std::u16string>& argv) {
    std::vector<std::string> out;
    // An argument that cannot be converted stays as an empty string, so later ones keep their
    // positions.
    for (std::size_t i = 1; i < argv.size(); ++i) out.push_back(utf16ToUtf8(argv[i].c_str()));
    return out;
}

}  // namespace corvane::win
