#pragma once
// The main window's geometry and title-bar decisions, as plain functions (no Windows, no Qt) so that they
// are tested everywhere; the Windows units apply them.

#include <cstdint>
#include <optional>

namespace corvane::win {

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// Logical pixels to the monitor's pixels: each value times dpi / 96, truncated toward zero.
WindowRect scaleToDpi(WindowRect logical, unsigned dpi);

enum class TitleBarTheme { Unchanged, Dark, Light };

// The title bar from the user's "AppsUseLightTheme" value: 0 is dark, any other value light, and a value
// that could not be read leaves the title bar as the system draws it.
TitleBarTheme titleBarTheme(std::optional<std::uint32_t> appsUseLightTheme);

}  // namespace corvane::win
