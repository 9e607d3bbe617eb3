/*
 * Maps character-set names to Windows code page numbers through one fixed table. charsetCodePage()
 * lowers the requested name and searches the table in order, and knownCharsets() lists the first
 * name of each row.
 */
#include "platform/charset.h"

#include <algorithm>
#include <cctype>

namespace corvane::charset {

namespace {

struct Charset {
    const char* name;  // the usual name, first
    unsigned codePage;
    std::vector<const char*> aliases;
};

const std::vector<Charset>& charsets() {
    // Built once on first use. Names and aliases must be written in lower case, because only the
    // requested name is lowered before the comparison.
    static const std::vector<Charset> table = {
        {"utf-8", 65001, {"utf8"}},
        {"us-ascii", 20127, {"ascii"}},
        {"windows-1250", 1250, {"cp1250"}},
        {"windows-1251", 1251, {"cp1251"}},
        {"windows-1252", 1252, {"cp1252"}},
        {"windows-1253", 1253, {"cp1253"}},
        {"windows-1254", 1254, {"cp1254"}},
        {"iso-8859-1", 28591, {"iso8859-1", "latin1", "l1"}},
        {"iso-8859-2", 28592, {"iso8859-2", "latin2"}},
        {"iso-8859-15", 28605, {"iso8859-15", "latin9"}},
        {"ibm437", 437, {"cp437"}},
        {"ibm850", 850, {"cp850"}},
        {"ibm858", 858, {"cp858"}},
        {"koi8-r", 20866, {"koi8r"}},
        {"shift_jis", 932, {"sjis", "cp932"}},
        {"gbk", 936, {"cp936"}},
        {"euc-kr", 949, {"cp949"}},
        {"big5", 950, {"cp950"}},
    };
    return table;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // byte above 127 can be as a plain char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// "Latin1" becomes "latin1", matches an alias of iso-8859-1 and gives 28591. Spaces are not
// trimmed, so " latin1" is unknown.
std::optional<unsigned> charsetCodePage(std::string_view name) {
    const std::string wanted = lower(name);
    for (const Charset& c : charsets()) {
        if (wanted == c.name) return c.codePage;
        for (const char* alias : c.aliases)
            if (wanted == alias) return c.codePage;
    }
    return std::nullopt;
}

std::vector<std::string> knownCharsets() {
    std::vector<std::string> names;
    for (const Charset& c : charsets()) names.emplace_back(c.name);
    return names;
}

}  // namespace corvane::charset
