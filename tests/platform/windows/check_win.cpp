// The Windows check program: links every Windows-only unit (built by scripts/windows-check.sh with the
// MinGW-w64 cross compiler, no Qt) and exercises them on Windows or under wine. Run it with the arguments
//   uno "ñandú" "dos tres"
// It prints one line per check and closes with "N passed, N failed"; the exit code is 1 when one failed.
#include "platform/app_version.h"
#include "platform/charset.h"
#include "platform/win/desktop.h"
#include "platform/win/dpapi.h"
#include "platform/win/file_version.h"
#include "platform/win/spooler.h"
#include "platform/win/text.h"
#include "platform/win/window_metrics.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Only check() changes these counters, and main() turns them into the closing line and the exit
// code, so an outcome that does not go through check() cannot fail the run.
int g_passed = 0, g_failed = 0;

// Counts the result and carries on: a failure does not stop the program, so a caller whose next
// steps depend on the outcome has to return by itself, as spooler() and window() do. The detail is
// printed for passes as well as failures.
void check(bool ok, const std::string& what, const std::string& detail = {}) {
    (ok ? g_passed : g_failed)++;
    std::printf("%s - %s%s%s\n", ok ? "ok" : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    // Flushed line by line so that the results so far still reach a redirected output if a later
    // system call crashes the process.
    std::fflush(stdout);
}

// For facts and skipped steps: it leaves both counters alone, so a machine without a printer or a
// display can still pass.
void note(const std::string& line) {
    std::printf("# %s\n", line.c_str());
    std::fflush(stdout);
}

// The portable conversion and Windows' strict one agree, on good and on broken text.
void textConversion() {
    const std::vector<std::u16string> cases = {
        u"",
        u"Corvane POS",
        u"ñandú €",
        u"\U0001F355 pizza",
        std::u16string(1, char16_t(0xD83C)) + u"x",
        u"x" + std::u16string(1, char16_t(0xDF55)),
    };
    for (const auto& c : cases) {
        const std::string portable = corvane::win::utf16ToUtf8(c.c_str());
        // The cast works because wchar_t is 16 bits wide on Windows, so both converters read the
        // very same units.
        const std::string windows = corvane::win::wideToUtf8(reinterpret_cast<const wchar_t*>(c.c_str()));
        check(portable == windows, "UTF-16 to UTF-8 agrees with WideCharToMultiByte", "\"" + windows + "\"");
    }
    check(corvane::win::wideToUtf8(nullptr).empty(), "no text converts to the empty string");
}

// Windows' code pages give the bytes a receipt printer or an old file expects, and refuse what they lack.
void charsets() {
    namespace cs = corvane::charset;
    struct Case {
        const char* charset;
        std::string utf8;
        std::optional<std::string> bytes;  // none: refused
    };
    // Literals are split after some escapes because \x takes in every hex digit that follows: in
    // "\xB1and" the a would become part of the number.
    const std::vector<Case> cases = {
        {"windows-1252",
         "\xC3\xB1"
         "and\xC3\xBA \xE2\x82\xAC",
         std::string("\xF1"
                     "and\xFA \x80")},
        {"CP850",
         "\xC3\xB1"
         "and\xC3\xBA",
         std::string("\xA4"
                     "and\xA3")},
        {"latin1", "caf\xC3\xA9", std::string("caf\xE9")},
        {"utf-8", "\xF0\x9F\x8D\x95", std::string("\xF0\x9F\x8D\x95")},
        {"windows-1252", "\xF0\x9F\x8D\x95 pizza", std::nullopt},  // no such character in the set
        {"windows-1252", "\xC4\x8C", std::nullopt},                // no best-fit "C" for a C with caron
        {"klingon", "abc", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto encoded = cs::encode(c.utf8, c.charset);
        // Compares two optionals, so a refusal passes only where none is expected. The first case
        // shrinks from 11 UTF-8 bytes to 7, as ñ and ú go from two bytes to one and € from three
        // to one.
        check(encoded == c.bytes, std::string("encode to ") + c.charset,
              encoded ? std::to_string(encoded->size()) + " bytes" : "refused");
        // The way back is tried only where bytes are expected; a refused case has nothing to
        // dereference.
        if (c.bytes) check(cs::decode(*c.bytes, c.charset) == c.utf8, std::string("decode from ") + c.charset);
    }
    check(!cs::decode("\xC3", "utf-8"), "an incomplete UTF-8 sequence is refused");
}

void commandLine() {
    const std::vector<std::string> expected = {"uno",
                                               "\xC3\xB1"
                                               "and\xC3\xBA",
                                               "dos tres"};
    const auto args = corvane::win::commandLineArgumentsUtf8();
    std::string seen;
    // The brackets show where each argument ends: "dos tres" must appear as one [dos tres], not as
    // two.
    for (const auto& a : args) seen += "[" + a + "]";
    check(args == expected, "command-line arguments as UTF-8 without the program", seen);
}

void dpapi() {
    const std::string secret = "{\"refresh\":\"token-\xC3\xB1\"}";
    std::string sealed, opened;
    std::uint32_t error = 0;
    const bool sealedOk = corvane::win::dpapiProtect(secret, "Corvane POS tokens", &sealed, &error);
    check(sealedOk, "DPAPI protect", sealedOk ? std::to_string(sealed.size()) + " bytes" : std::to_string(error));
    check(sealed.find("token-") == std::string::npos, "the sealed bytes do not carry the secret");
    const bool openedOk = corvane::win::dpapiUnprotect(sealed, &opened, &error);
    check(openedOk && opened == secret, "DPAPI unprotect gives the secret back");
    std::string damaged = sealed;
    // back() on an empty string is undefined, hence the guard. XOR with a nonzero value changes
    // the byte whatever it was, and the length stays the same.
    if (!damaged.empty()) damaged.back() ^= 0x5A;  // the signature at the end
    std::string junk;
    check(!corvane::win::dpapiUnprotect(damaged, &junk, &error), "DPAPI refuses damaged data");
}

// Needs care on a machine with real printers: when enumeration succeeds, the job below is sent to
// the first printer listed.
void spooler() {
    auto& s = corvane::win::windowsSpooler();
    std::vector<std::string> names;
    std::string error;
    const bool ok = s.enumeratePrinters(&names, &error);
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    check(ok, "printer enumeration returns without error",
          ok ? std::to_string(names.size()) + " printer(s)" + (list.empty() ? "" : ": " + list) : error);
    if (!ok || names.empty()) {
        note("no printer visible: the RAW job is not tried");
        return;
    }
    corvane::win::Spooler::Handle h = nullptr;
    if (!s.openPrinter(names.front(), &h)) {
        check(false, "open printer " + names.front(), std::to_string(s.lastError()));
        return;
    }
    const std::string job = "\x1b@Corvane POS - Windows check\n\n\n\x1dV\x01";
    std::uint32_t written = 0;
    // Each step runs only if the one it depends on succeeded. Ending the page hangs on the page
    // having started, not on the write, so a failed write still closes page and document before
    // the handle is released.
    const bool doc = s.startDocPrinter(h, "Ticket POS", "RAW");
    const bool page = doc && s.startPagePrinter(h);
    const bool write = page && s.writePrinter(h, job.data(), static_cast<std::uint32_t>(job.size()), &written);
    const bool endPage = page && s.endPagePrinter(h);
    const bool endDoc = doc && s.endDocPrinter(h);
    s.closePrinter(h);
    // Comparing the count with the job's size makes a partial write fail even if the call itself
    // reported success.
    check(doc && page && write && endPage && endDoc && written == job.size(), "RAW job on " + names.front(),
          std::to_string(written) + " bytes");
}

void version() {
    const auto product = corvane::win::runningProgramProductVersion();
    // The expected version is fixed here and in the check below, so both must change when the
    // program's version does.
    check(product && *product == "1.0.9+9", "product version from the version resource", product.value_or("(none)"));
    // A standard exception becomes a failed check, so window() and the closing count still run.
    try {
        const auto v = corvane::appVersion();
        check(v.version == "1.0.9" && v.build == "9", "the application's version and build",
              v.version + " / " + v.build);
    } catch (const std::exception& e) {
        check(false, "the application's version and build", e.what());
    }
}

void window() {
    // Read once here and used again below to work out which title-bar theme applySystemTheme()
    // should report.
    const auto theme = corvane::win::readAppsUseLightTheme();
    note("AppsUseLightTheme: " + (theme ? std::to_string(*theme) : std::string("(not set)")));

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    // By the name Qt's Windows platform loads it with.
    wc.hIcon = LoadIconW(wc.hInstance, L"IDI_ICON1");
    wc.lpszClassName = L"CorvaneWindowsCheck";
    check(wc.hIcon != nullptr, "icon \"IDI_ICON1\" in the program's resources");
    if (!RegisterClassW(&wc)) {
        check(false, "window class", std::to_string(GetLastError()));
        return;
    }
    // Created without WS_VISIBLE, so the window stays hidden until the minimise step near the end.
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Corvane POS", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
    if (!hwnd) {
        note("no window could be made here (no display): placement and theme not tried");
        return;
    }
    const unsigned dpi = corvane::win::monitorDpiNearest(10, 10);
    // At 120 dpi, for example, {10, 10, 1280, 720} becomes {12, 12, 1600, 900}, the origin being
    // truncated from 12.5.
    const auto rect = corvane::win::scaleToDpi({10, 10, 1280, 720}, dpi);
    corvane::win::enableNonClientDpiScaling(hwnd);
    check(corvane::win::placeWindow(hwnd, rect), "window placed at the scaled origin and size",
          std::to_string(dpi) + " dpi");
    RECT r{};
    GetWindowRect(hwnd, &r);
    // A RECT's right and bottom lie just past the window, so plain differences give its size: 12
    // to 1612 is 1600 wide.
    check(r.left == rect.x && r.top == rect.y && r.right - r.left == rect.width && r.bottom - r.top == rect.height,
          "the window's rectangle",
          std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
              std::to_string(r.bottom - r.top));
    const auto applied = corvane::win::applySystemTheme(hwnd);
    check(applied == corvane::win::titleBarTheme(theme), "title bar follows the theme value");
    // The messages are built by hand and passed straight to the helpers, so no message loop is
    // needed. The copies differ from this one only in their message number, which is therefore
    // what decides the answers.
    MSG colours{};
    colours.hwnd = hwnd;
    colours.message = 0x0320;  // WM_DWMCOLORIZATIONCOLORCHANGED
    MSG other = colours;
    other.message = WM_SIZE;
    check(corvane::win::handleThemeMessage(hwnd, &colours) && !corvane::win::handleThemeMessage(hwnd, &other),
          "the theme is re-applied when the system's colours change, and only then");
    MSG fonts = colours;
    fonts.message = WM_FONTCHANGE;
    check(corvane::win::isFontChangeMessage(&fonts) && !corvane::win::isFontChangeMessage(&other) &&
              !corvane::win::isFontChangeMessage(nullptr),
          "WM_FONTCHANGE is told apart from other messages");
    // Minimised first so that bringToFront() has a state to undo; the check then asks for both
    // visible and no longer iconic.
    ShowWindow(hwnd, SW_MINIMIZE);
    const bool front = corvane::win::bringToFront(hwnd);
    check(front && IsWindowVisible(hwnd) && !IsIconic(hwnd), "bring to front restores a minimised window and shows it");
    check(!corvane::win::bringToFront(nullptr), "bring to front without a window does nothing");
    // The window goes first: Windows refuses to unregister a class while a window of it still
    // exists.
    DestroyWindow(hwnd);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

}  // namespace

int main() {
    // Comes before the first check so that the console is attached by the time anything is
    // printed.
    corvane::win::attachConsole();
    corvane::win::initializeCom();
    textConversion();
    charsets();
    commandLine();
    dpapi();
    spooler();
    version();
    window();
    corvane::win::uninitializeCom();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
