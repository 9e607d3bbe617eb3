/*
 * Seals and opens byte strings with the Windows data-protection calls. Both directions lend the
 * input string to the system as a blob, let the system allocate the result, copy that into the
 * caller's string and free the system's buffer. On failure the output string is left as it was and
 * just the error code is written.
 */
#include "platform/win/dpapi.h"

#include <windows.h>
// The headers below need the types windows.h declares.
#include <dpapi.h>

namespace corvane::win {
namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call measures and the second fills; with an explicit length the count includes no
    // terminator.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// The blob borrows the bytes of `s`, which must outlive it; the const_cast is needed because
// pbData is not const.
DATA_BLOB blobOf(const std::string& s) {
    DATA_BLOB b{};
    b.cbData = static_cast<DWORD>(s.size());
    b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(s.data()));
    return b;
}

}  // namespace

bool dpapiProtect(const std::string& plain, const std::string& description, std::string* sealed, std::uint32_t* error) {
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB out{};
    const std::wstring label = wide(description);
    if (!CryptProtectData(&in, label.empty() ? nullptr : label.c_str(), nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        *error = GetLastError();
        return false;
    }
    sealed->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return true;
}

bool dpapiUnprotect(const std::string& sealed, std::string* plain, std::uint32_t* error) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        *error = GetLastError();
        return false;
    }
    plain->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // Wiped before LocalFree, while the buffer is still owned here, so the opened text does not
    // linger in freed memory.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

}  // namespace corvane::win
