// Bringing the main window to the front, and the system's notice of changed fonts.

#include "platform/win/desktop.h"

#include <windows.h>

namespace corvane::win {

bool bringToFront(void* window) {
    HWND hwnd = static_cast<HWND>(window);
    if (!hwnd || !IsWindow(hwnd)) return false;
    ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    return IsWindowVisible(hwnd) && !IsIconic(hwnd);
}

bool isFontChangeMessage(const void* msg) { return msg && static_cast<const MSG*>(msg)->message == WM_FONTCHANGE; }

}  // namespace corvane::win
