// The title bar follows the system theme (dark or light).
#include "platform/win/desktop.h"

#include <windows.h>
// The headers below need the types windows.h declares.
#include <dwmapi.h>

namespace corvane::win {
namespace {
constexpr DWORD kUseImmersiveDarkMode = 20;    // DWMWA_USE_IMMERSIVE_DARK_MODE (Windows 10 20H1 and later)
constexpr UINT kColorizationChanged = 0x0320;  // WM_DWMCOLORIZATIONCOLORCHANGED
}  // namespace

std::optional<std::uint32_t> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

TitleBarTheme applySystemTheme(void* window) {
    const TitleBarTheme theme = titleBarTheme(readAppsUseLightTheme());
    if (theme == TitleBarTheme::Unchanged) return theme;
    const BOOL dark = theme == TitleBarTheme::Dark ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(window), kUseImmersiveDarkMode, &dark, sizeof dark);
    return theme;
}

bool handleThemeMessage(void* window, const void* msg) {
    if (!msg || static_cast<const MSG*>(msg)->message != kColorizationChanged) return false;
    applySystemTheme(window);
    return true;
}

}  // namespace corvane::win
