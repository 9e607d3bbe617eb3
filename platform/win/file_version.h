#pragma once
// The product version in the running program's version information (for example "1.0.9+9"). Windows only
// (file_version_win.cpp); none when the program carries no version information.

#include <optional>
#include <string>

namespace corvane::win {

std::optional<std::string> runningProgramProductVersion();

}  // namespace corvane::win
