/*
 * Pure calculations for window scaling and the title-bar theme, with no state and no system calls.
 */
#include "platform/win/window_metrics.h"

namespace corvane::win {

WindowRect scaleToDpi(WindowRect logical, unsigned dpi) {
    const double scale = dpi / 96.0;
    // At 120 dpi the scale is 1.25, so 101 becomes 126 (from 126.25) and -101 becomes -126.
    auto scaled = [scale](int v) { return static_cast<int>(v * scale); };  // truncation toward zero
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

TitleBarTheme titleBarTheme(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return TitleBarTheme::Unchanged;
    return *appsUseLightTheme == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

}  // namespace corvane::win
