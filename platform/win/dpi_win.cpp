// The monitor's DPI and DPI-aware window placement.
#include "platform/win/desktop.h"

#include <windows.h>

namespace corvane::win {
namespace {

// Shcore's GetDpiForMonitor (Windows 8.1 and later), looked up once.
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

// The static keeps the outcome of the first call, a failed lookup included, so later calls never
// load the library again. The module is not freed, because the stored pointer must stay valid.
GetDpiForMonitorFn getDpiForMonitor() {
    static GetDpiForMonitorFn fn = [] {
        HMODULE shcore = LoadLibraryW(L"Shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    return fn;
}

}  // namespace

unsigned monitorDpiNearest(int x, int y) {
    const POINT point{x, y};
    // A point outside every screen still gets the closest monitor.
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (auto fn = getDpiForMonitor()) {
        UINT dpiX = 0, dpiY = 0;
        if (monitor && SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY)) && dpiX > 0) return dpiX;
    }
    // Older systems: the desktop's DPI.
    HDC screen = GetDC(nullptr);
    // 96 is the DPI of 100 % scale, so scaleToDpi leaves sizes unchanged when nothing can be
    // measured.
    if (!screen) return 96;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

void enableNonClientDpiScaling(void* window) {
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) return;
    using EnableFn = BOOL(WINAPI*)(HWND);
    // Looked up at run time because older systems lack the function; there the call does nothing.
    if (auto fn =
            reinterpret_cast<EnableFn>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        fn(static_cast<HWND>(window));
    FreeLibrary(user32);
}

bool placeWindow(void* window, WindowRect rect) {
    // SWP_NOZORDER makes the nullptr "insert after" argument ignored, and SWP_NOACTIVATE leaves
    // the focus where it was.
    return SetWindowPos(static_cast<HWND>(window), nullptr, rect.x, rect.y, rect.width, rect.height,
                        SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

}  // namespace corvane::win
