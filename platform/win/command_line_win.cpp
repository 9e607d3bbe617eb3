// The command line as UTF-8.
#include "platform/win/desktop.h"

#include <windows.h>
// The headers below need the types windows.h declares.
#include <shellapi.h>

namespace corvane::win {

std::string wideToUtf8(const wchar_t* text) {
    if (!text) return {};
    // The size includes the terminator; 0 means the text cannot be converted (an unpaired surrogate).
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    const int length = static_cast<int>(wcslen(text));
    const int written =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size - 1, nullptr, nullptr);
    if (written == 0) return {};
    return out;
}

std::vector<std::string> commandLineArgumentsUtf8() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return {};
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) out.push_back(wideToUtf8(argv[i]));
    LocalFree(argv);
    return out;
}

}  // namespace corvane::win
