// The diagnostics console of a GUI program.
#include "platform/win/desktop.h"

#include <cstdio>
#include <io.h>
#include <iostream>
#include <windows.h>

namespace corvane::win {

void attachConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) openDebugConsole();
}

bool openDebugConsole() {
    if (!AllocConsole()) return false;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    // The C++ streams follow the C runtime's streams again.
    std::ios::sync_with_stdio();
    return true;
}

void initializeCom() {
    // The result is not examined: a thread that already has COM keeps it.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void uninitializeCom() { CoUninitialize(); }

}  // namespace corvane::win
