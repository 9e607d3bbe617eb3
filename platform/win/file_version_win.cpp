/*
 * Reads the product version from the running executable's own version resource. It finds the
 * program's path, loads the whole resource block, takes the first language and code page listed
 * and asks for ProductVersion under that pair. A failure at any step gives no value.
 */
#include "platform/win/desktop.h"
#include "platform/win/file_version.h"

#include <cstdio>
#include <vector>
#include <windows.h>

namespace corvane::win {

std::optional<std::string> runningProgramProductVersion() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::nullopt;
        // A result equal to the buffer size means the path was cut, so the buffer doubles (260,
        // 520, 1040) until it fits.
        if (n < path.size()) break;
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, info.data())) return std::nullopt;

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
        return std::nullopt;
    wchar_t key[64];
    // Language 0x0409 with code page 0x04b0 gives \StringFileInfo\040904b0\ProductVersion.
    swprintf(key, sizeof key / sizeof key[0], L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
             translations[0].codePage);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&value), &length) || length == 0 || !value)
        return std::nullopt;
    // `value` points into `info`, so the text is converted before that buffer goes.
    return wideToUtf8(value);
}

}  // namespace corvane::win
