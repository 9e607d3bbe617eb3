#ifndef _WIN32
// The character-set conversion outside Windows: iconv, with the names of the Windows code pages.

#include "platform/charset.h"

#include <cerrno>
#include <iconv.h>

namespace corvane::charset {

namespace {

// iconv's name of a known code page.
std::string iconvName(unsigned codePage) {
    switch (codePage) {
        case 65001: return "UTF-8";
        case 20127: return "ASCII";
        case 28591: return "ISO-8859-1";
        case 28592: return "ISO-8859-2";
        case 28605: return "ISO-8859-15";
        case 20866: return "KOI8-R";
        case 932: return "CP932";
        case 936: return "GBK";
        case 949: return "CP949";
        case 950: return "BIG5";
        default: return "CP" + std::to_string(codePage);
    }
}

// The whole input converted, or none at the first byte iconv cannot take or give exactly.
std::optional<std::string> convert(std::string_view in, const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    std::string buffer(4 * in.size() + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    bool ok = true;
    while (left > 0) {
        char* dst = buffer.data();
        size_t room = buffer.size();
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer.data(), buffer.size() - room);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ or EINVAL: invalid or incomplete input, or no counterpart in the set
            break;
        }
        if (r != static_cast<size_t>(-1) && r > 0) {
            ok = false;  // irreversible conversions: a character was approximated
            break;
        }
    }
    if (ok) {
        char* dst = buffer.data();
        size_t room = buffer.size();
        iconv(cd, nullptr, nullptr, &dst, &room);  // the shift state back to its start
        out.append(buffer.data(), buffer.size() - room);
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> decode(std::string_view bytes, std::string_view charset) {
    const auto page = charsetCodePage(charset);
    if (!page) return std::nullopt;
    return convert(bytes, "UTF-8", iconvName(*page));
}

std::optional<std::string> encode(std::string_view utf8, std::string_view charset) {
    const auto page = charsetCodePage(charset);
    if (!page) return std::nullopt;
    return convert(utf8, iconvName(*page), "UTF-8");
}

}  // namespace corvane::charset

#endif
