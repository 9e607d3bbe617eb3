// The Windows print spooler, called directly: winspool.drv is opened by name on first use and its
// functions looked up once for the process.
#include "platform/win/desktop.h"
#include "platform/win/spooler.h"

#include <windows.h>
#include <winspool.h>

namespace corvane::win {
namespace {

using EnumPrintersFn = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using OpenPrinterFn = BOOL(WINAPI*)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW);
using StartDocPrinterFn = DWORD(WINAPI*)(HANDLE, DWORD, LPBYTE);
using HandleFn = BOOL(WINAPI*)(HANDLE);
using WritePrinterFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD);

template <typename Fn>
Fn lookUp(HMODULE module, const char* name) {
    // The step through void* avoids a direct cast between unrelated function types, which
    // compilers warn about.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The spooler's entry points. `ok` is true only when all of them were found; otherwise single
// pointers may still be set.
struct Functions {
    EnumPrintersFn enumPrinters = nullptr;
    OpenPrinterFn openPrinter = nullptr;
    StartDocPrinterFn startDoc = nullptr;
    HandleFn startPage = nullptr;
    WritePrinterFn write = nullptr;
    HandleFn endPage = nullptr;
    HandleFn endDoc = nullptr;
    HandleFn close = nullptr;
    bool ok = false;
};

// Filled once, on first use, and then read-only. The library stays loaded because the pointers
// lead into it. If it cannot be opened, every pointer is null and `ok` is false, and that result
// is kept for the life of the process.
const Functions& functions() {
    static const Functions f = [] {
        Functions r;
        HMODULE winspool = LoadLibraryW(L"winspool.drv");
        if (!winspool) return r;
        r.enumPrinters = lookUp<EnumPrintersFn>(winspool, "EnumPrintersW");
        r.openPrinter = lookUp<OpenPrinterFn>(winspool, "OpenPrinterW");
        r.startDoc = lookUp<StartDocPrinterFn>(winspool, "StartDocPrinterW");
        r.startPage = lookUp<HandleFn>(winspool, "StartPagePrinter");
        r.write = lookUp<WritePrinterFn>(winspool, "WritePrinter");
        r.endPage = lookUp<HandleFn>(winspool, "EndPagePrinter");
        r.endDoc = lookUp<HandleFn>(winspool, "EndDocPrinter");
        r.close = lookUp<HandleFn>(winspool, "ClosePrinter");
        r.ok =
            r.enumPrinters && r.openPrinter && r.startDoc && r.startPage && r.write && r.endPage && r.endDoc && r.close;
        return r;
    }();
    return f;
}

// Saved right after a failing call, since a later Windows call may overwrite GetLastError. It is
// kept per thread and not reset by success, so it means something only after a step returned
// false. enumeratePrinters does not set it; it reports through its own text.
thread_local DWORD t_lastError = 0;

// Strict conversion: invalid UTF-8 gives the empty string, the same as empty input, instead of
// text with replacement characters.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// Shared by the calls that take just a handle. It tests its own pointer rather than `ok`, so a
// missing function becomes kErrorProcNotFound instead of a call through null.
bool step(HandleFn fn, Spooler::Handle handle) {
    if (!fn) {
        t_lastError = kErrorProcNotFound;
        return false;
    }
    if (!fn(static_cast<HANDLE>(handle))) {
        t_lastError = GetLastError();
        return false;
    }
    return true;
}

// Holds no state of its own: the handle comes from the caller, the functions from the process-wide
// table and the error from the thread. A job runs openPrinter, startDocPrinter, startPagePrinter,
// writePrinter, endPagePrinter, endDocPrinter, closePrinter, in that order.
class WindowsSpooler : public Spooler {
public:
    bool enumeratePrinters(std::vector<std::string>* names, std::string* error) override {
        names->clear();
        const Functions& f = functions();
        if (!f.ok) {
            *error = "winspool.drv no disponible";
            return false;
        }
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0, returned = 0;
        // With no buffer this call can only report the bytes required in `needed`, so its return
        // value is not looked at.
        f.enumPrinters(flags, nullptr, 1, nullptr, 0, &needed, &returned);
        if (needed == 0) return true;  // no printer
        std::vector<BYTE> buffer(needed, 0);
        if (!f.enumPrinters(flags, nullptr, 1, buffer.data(), needed, &needed, &returned)) {
            *error = "EnumPrinters: " + std::to_string(GetLastError());
            return false;
        }
        // The buffer starts with `returned` records, whose name pointers lead to text later in the
        // same buffer; names must be copied out before it is destroyed.
        const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i) {
            if (!info[i].pName) {
                *error = "registro de impresora sin nombre";
                // Names gathered so far are dropped, so a failure never hands back a partial list.
                names->clear();
                return false;
            }
            std::string name = wideToUtf8(info[i].pName);
            // Unlike a null name, one that converts to nothing is just left out and the rest of
            // the list stands.
            if (!name.empty()) names->push_back(std::move(name));
        }
        return true;
    }

    bool openPrinter(const std::string& name, Handle* handle) override {
        *handle = nullptr;
        const Functions& f = functions();
        if (!f.ok) {
            t_lastError = kErrorProcNotFound;
            return false;
        }
        std::wstring w = wide(name);
        // Covers both an empty name and one that is not valid UTF-8, so neither reaches
        // OpenPrinterW.
        if (w.empty()) {
            t_lastError = kErrorInvalidPrinterName;
            return false;
        }
        HANDLE h = nullptr;
        // The null last argument asks for the default data type and access rights. `w` is not
        // const because the function takes a writable string.
        if (!f.openPrinter(w.data(), &h, nullptr)) {
            t_lastError = GetLastError();
            return false;
        }
        *handle = h;
        return true;
    }

    bool startDocPrinter(Handle handle, const std::string& documentName, const std::string& dataType) override {
        const Functions& f = functions();
        if (!f.ok) {
            t_lastError = kErrorProcNotFound;
            return false;
        }
        std::wstring doc = wide(documentName);
        std::wstring type = wide(dataType);
        // The record only points at `doc` and `type`, which must live until the call returns. A
        // null output file sends the job to the printer.
        DOC_INFO_1W info{};
        info.pDocName = doc.data();
        info.pOutputFile = nullptr;
        info.pDatatype = type.data();
        // Success is a job number above zero, not a BOOL; the 1 names the DOC_INFO_1 layout.
        if (f.startDoc(static_cast<HANDLE>(handle), 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
            t_lastError = GetLastError();
            return false;
        }
        return true;
    }

    bool startPagePrinter(Handle handle) override { return step(functions().startPage, handle); }

    bool writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) override {
        *written = 0;
        const Functions& f = functions();
        if (!f.ok) {
            t_lastError = kErrorProcNotFound;
            return false;
        }
        DWORD count = 0;
        // The count is passed on even when the call fails, so the caller can see how much was
        // taken before the error.
        const BOOL ok = f.write(static_cast<HANDLE>(handle), const_cast<char*>(data), length, &count);
        *written = count;
        if (!ok) {
            t_lastError = GetLastError();
            return false;
        }
        return true;
    }

    bool endPagePrinter(Handle handle) override { return step(functions().endPage, handle); }
    bool endDocPrinter(Handle handle) override { return step(functions().endDoc, handle); }
    bool closePrinter(Handle handle) override { return step(functions().close, handle); }
    std::uint32_t lastError() override { return t_lastError; }
};

}  // namespace

// Built on first use; callers share the one object and must not delete it.
Spooler& windowsSpooler() {
    static WindowsSpooler spooler;
    return spooler;
}

}  // namespace corvane::win
