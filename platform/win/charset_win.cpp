// The character-set conversion on Windows: the code pages' own conversions, through UTF-16.

#include "platform/charset.h"

#include <windows.h>

namespace corvane::charset {

namespace {

// Converts in two calls: the first, with no output buffer, returns the length needed and the
// second fills the string. None when the bytes are invalid or the code page refuses the flag.
std::optional<std::wstring> toWide(std::string_view bytes, unsigned codePage) {
    // The Windows call rejects a length of 0 by returning 0, which would look like an error below.
    if (bytes.empty()) return std::wstring();
    // Strict where the code page allows it (MB_ERR_INVALID_CHARS is refused by a few, e.g. 50220+).
    const DWORD flags = MB_ERR_INVALID_CHARS;
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), size) != size)
        return std::nullopt;
    return out;
}

std::optional<std::string> fromWide(const std::wstring& wide, unsigned codePage) {
    if (wide.empty()) return std::string();
    const bool utf8 = codePage == CP_UTF8;
    // UTF-8 takes neither the default-character check nor WC_NO_BEST_FIT_CHARS; it is strict with
    // WC_ERR_INVALID_CHARS.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    // Windows sets this when a character has no equivalent in the code page; the text is then
    // refused instead of carrying a substitute character.
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int size =
        WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, used);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                            used) != size ||
        usedDefault)
        return std::nullopt;
    return out;
}

}  // namespace

// Goes through UTF-16: with code page 1252 the byte 0x80 becomes U+20AC and then the UTF-8 bytes
// E2 82 AC. A charset without a code page gives none even for empty input.
std::optional<std::string> decode(std::string_view bytes, std::string_view charset) {
    const auto page = charsetCodePage(charset);
    if (!page) return std::nullopt;
    const auto wide = toWide(bytes, *page);
    if (!wide) return std::nullopt;
    return fromWide(*wide, CP_UTF8);
}

// The reverse path: invalid UTF-8 fails in toWide, and a character the target page lacks fails in
// fromWide.
std::optional<std::string> encode(std::string_view utf8, std::string_view charset) {
    const auto page = charsetCodePage(charset);
    if (!page) return std::nullopt;
    const auto wide = toWide(utf8, CP_UTF8);
    if (!wide) return std::nullopt;
    return fromWide(*wide, *page);
}

}  // namespace corvane::charset
