#include "platform/app_version.h"

#include <stdexcept>

#ifdef _WIN32
#include "platform/win/file_version.h"
#endif

#ifndef CORVANE_PRODUCT_VERSION
#error "CORVANE_PRODUCT_VERSION comes from the top CMakeLists.txt"
#endif

namespace corvane {

AppVersion splitProductVersion(std::string_view productVersion) {
    const auto plus = productVersion.find('+');
    if (plus == std::string_view::npos) return {std::string(productVersion), {}};
    return {std::string(productVersion.substr(0, plus)), std::string(productVersion.substr(plus + 1))};
}

std::string_view builtProductVersion() { return CORVANE_PRODUCT_VERSION; }

AppVersion appVersion() {
#ifdef _WIN32
    // The version information of the program file that is running (the resource made from the same value).
    const auto fromFile = win::runningProgramProductVersion();
    if (!fromFile) throw std::runtime_error("the program file has no version information");
    return splitProductVersion(*fromFile);
#else
    return splitProductVersion(builtProductVersion());
#endif
}

}  // namespace corvane
