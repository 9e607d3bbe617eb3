#pragma once
// The program's own version. The product version "<version>+<build>" (for example "1.0.9+9") is set once,
// in the top CMakeLists.txt: on Windows it is the program file's version information and is read back from
// there; elsewhere it is compiled in. The settings page and the ticket footers read it here.

#include <string>
#include <string_view>

namespace corvane {

struct AppVersion {
    std::string version;  // "1.0.9"
    std::string build;    // "9"; empty when the product version has no "+"
    bool operator==(const AppVersion&) const = default;
};

// "1.0.9+9" -> {"1.0.9", "9"}; "2.1.0" -> {"2.1.0", ""}.
AppVersion splitProductVersion(std::string_view productVersion);

// The product version of the build ("1.0.9+9").
std::string_view builtProductVersion();

// The running program's version and build. Throws std::runtime_error when it cannot be read.
AppVersion appVersion();

}  // namespace corvane
