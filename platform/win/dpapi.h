#pragma once
// The Windows data-protection interface for the current user, with no Qt: what the token file is sealed
// with on Windows (see makeSealedFileTokenStore). Windows only (dpapi_win.cpp).

#include <cstdint>
#include <string>

namespace corvane::win {

// Seals `plain` for the current user; `description` (UTF-8) is stored with it. False with the Windows error
// code when the system refuses.
bool dpapiProtect(const std::string& plain, const std::string& description, std::string* sealed, std::uint32_t* error);
// Opens what dpapiProtect sealed for this user. False with the error code when it cannot (another user,
// another machine, damaged data).
bool dpapiUnprotect(const std::string& sealed, std::string* plain, std::uint32_t* error);

}  // namespace corvane::win
