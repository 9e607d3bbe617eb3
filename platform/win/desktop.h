#pragma once
// What the desktop host asks of Windows itself: the diagnostics console, COM for the UI thread, the
// command line as UTF-8, the monitor's DPI, the title bar that follows the system theme, bringing the
// window to the front and the notice that the system's fonts changed.
//
// Implemented in the *_win.cpp files beside this header, which build only on Windows and use no Qt, so
// that the cross compiler checks them (scripts/windows-check.sh). Window handles travel as void*.

#include "platform/win/window_metrics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::win {

// Attaches to the parent process's console; when there is none and a debugger is present, opens a
// console of the program's own (openDebugConsole).
void attachConsole();
// Makes a console and routes standard output and error to it. False when no console could be made.
bool openDebugConsole();

// COM on the calling thread (apartment-threaded) and its release at exit.
void initializeCom();
void uninitializeCom();

// Wide text (UTF-16) as UTF-8 through Windows' strict conversion; none or invalid text gives "".
std::string wideToUtf8(const wchar_t* text);
// The program's arguments without its own path, as UTF-8; empty when the command line cannot be split.
std::vector<std::string> commandLineArgumentsUtf8();

// The DPI of the monitor nearest to a point of the desktop (96 when it cannot be asked).
unsigned monitorDpiNearest(int x, int y);
// Lets Windows scale the window's frame with the monitor's DPI (where the system offers it).
void enableNonClientDpiScaling(void* window);
// Moves and sizes a top-level window to a rectangle in the monitor's pixels, without activating it.
bool placeWindow(void* window, WindowRect rect);

// The user's "AppsUseLightTheme" value; none when it cannot be read.
std::optional<std::uint32_t> readAppsUseLightTheme();
// Gives the window the dark or light title bar that the system theme asks for; a value that cannot be
// read changes nothing. The decision it applied.
TitleBarTheme applySystemTheme(void* window);
// Re-applies the system theme when `msg` (a Windows MSG) says that the system's colours changed; true then.
bool handleThemeMessage(void* window, const void* msg);

// Restores the window when minimised, shows it and asks Windows to put it in front and give it the
// keyboard (Windows may only flash its task-bar button when another program is in front). True when the
// window is visible and not minimised afterwards.
bool bringToFront(void* window);

// Whether `msg` (a Windows MSG) says that fonts were added to or removed from the system (WM_FONTCHANGE).
bool isFontChangeMessage(const void* msg);

}  // namespace corvane::win
