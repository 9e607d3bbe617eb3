#pragma once
// Text in a named character set, to and from UTF-8: the character-set conversion behind the host's
// plug-in of that name. Names are the usual ones, case-insensitive ("windows-1252", "cp1252", "latin1",
// "iso-8859-15", "cp850", "ibm437", "shift_jis", "utf-8", ...).
//
// Windows converts through its code pages (platform/win/charset_win.cpp), elsewhere through iconv
// (charset_iconv.cpp); both accept the same names, those of charsetCodePage.
//
// Plain C++ without Qt, so that the Windows side builds with the cross compiler.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::charset {

// The Windows code page of a character-set name; none for a name this program does not know.
std::optional<unsigned> charsetCodePage(std::string_view name);
// The names charsetCodePage knows, one per character set (its usual name), in a fixed order.
std::vector<std::string> knownCharsets();

// Bytes in `charset` as UTF-8; none when the name is unknown or the bytes are not valid in that set.
std::optional<std::string> decode(std::string_view bytes, std::string_view charset);
// UTF-8 text as bytes in `charset`; none when the name is unknown, the text is not valid UTF-8, or a
// character has no exact counterpart in the set (no silent "?" or best-fit look-alike).
std::optional<std::string> encode(std::string_view utf8, std::string_view charset);

}  // namespace corvane::charset
