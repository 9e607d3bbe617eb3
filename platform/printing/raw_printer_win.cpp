// The Windows print spooler, called directly: winspool.drv and kernel32.dll are opened by name on first use
// and the functions looked up once for the process.

#include "platform/printing/raw_printer.h"

#include <windows.h>
#include <winspool.h>

#include <mutex>
#include <string>
#include <vector>

namespace corvane::printing {
namespace {

using EnumPrintersFn = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using OpenPrinterFn = BOOL(WINAPI*)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW);
using StartDocPrinterFn = DWORD(WINAPI*)(HANDLE, DWORD, LPBYTE);
using HandleFn = BOOL(WINAPI*)(HANDLE);
using WritePrinterFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD);
using GetLastErrorFn = DWORD(WINAPI*)();

// Entry points of the spooler. ok is true only when all of them were found; enumeratePrinters()
// and openPrinter() test it, and the later steps rely on that, as they need a handle from a
// successful openPrinter().
struct Spooler {
    EnumPrintersFn enumPrinters = nullptr;
    OpenPrinterFn openPrinter = nullptr;
    StartDocPrinterFn startDoc = nullptr;
    HandleFn startPage = nullptr;
    WritePrinterFn write = nullptr;
    HandleFn endPage = nullptr;
    HandleFn endDoc = nullptr;
    HandleFn close = nullptr;
    GetLastErrorFn getLastError = nullptr;
    bool ok = false;
};

const Spooler& spooler() {
    // Runs once per process, also under concurrent first calls. A failed lookup is kept as well,
    // so ok then stays false until the process ends.
    static Spooler s = [] {
        Spooler r;
        HMODULE winspool = LoadLibraryW(L"winspool.drv");
        HMODULE kernel = LoadLibraryW(L"kernel32.dll");
        if (!winspool || !kernel) return r;
        // GetProcAddress() needs the exact export name, so functions that take text are asked for
        // with their W suffix; those that take only a handle or bytes have no such variant.
        r.enumPrinters = reinterpret_cast<EnumPrintersFn>(GetProcAddress(winspool, "EnumPrintersW"));
        r.openPrinter = reinterpret_cast<OpenPrinterFn>(GetProcAddress(winspool, "OpenPrinterW"));
        r.startDoc = reinterpret_cast<StartDocPrinterFn>(GetProcAddress(winspool, "StartDocPrinterW"));
        r.startPage = reinterpret_cast<HandleFn>(GetProcAddress(winspool, "StartPagePrinter"));
        r.write = reinterpret_cast<WritePrinterFn>(GetProcAddress(winspool, "WritePrinter"));
        r.endPage = reinterpret_cast<HandleFn>(GetProcAddress(winspool, "EndPagePrinter"));
        r.endDoc = reinterpret_cast<HandleFn>(GetProcAddress(winspool, "EndDocPrinter"));
        r.close = reinterpret_cast<HandleFn>(GetProcAddress(winspool, "ClosePrinter"));
        r.getLastError = reinterpret_cast<GetLastErrorFn>(GetProcAddress(kernel, "GetLastError"));
        r.ok = r.enumPrinters && r.openPrinter && r.startDoc && r.startPage && r.write && r.endPage && r.endDoc &&
               r.close && r.getLastError;
        return r;
    }();
    return s;
}

// Copy of the Win32 error taken at the moment of failure, because later API calls may overwrite
// the system's own value. It is per thread and is not cleared by success.
thread_local DWORD t_lastError = 0;

std::wstring wide(const QString& s) { return s.toStdWString(); }

// Keeps no state of its own: the Handle given to callers is the spooler's HANDLE. A job runs open,
// start document, start page, write, end page, end document, close, and each step that fails
// leaves its code in t_lastError.
class WindowsSpooler : public RawPrinterBackend {
public:
    QString errorSource() const override { return QStringLiteral("Win32"); }

    QStringList enumeratePrinters() override {
        const Spooler& s = spooler();
        if (!s.ok) throw PrinterEnumerationError("winspool.drv no disponible");
        DWORD needed = 0;
        DWORD returned = 0;
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;  // 2 | 4
        // Asks only for the size: with no buffer the call is expected to fail and to put the bytes
        // required in needed, so its result is ignored. A size of 0 means there is nothing to
        // list.
        s.enumPrinters(flags, nullptr, 1, nullptr, 0, &needed, &returned);
        QStringList names;
        if (needed == 0) return names;
        // Sized in bytes, not in records: the spooler puts the PRINTER_INFO_1W array at the front
        // and the strings it points to in the same block. Two printers therefore need more than
        // two structs' worth.
        std::vector<BYTE> buffer(needed, 0);
        if (s.enumPrinters(flags, nullptr, 1, buffer.data(), needed, &needed, &returned)) {
            const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
            for (DWORD i = 0; i < returned; ++i) {
                // A null name abandons the whole list with an exception, while an empty name is
                // merely skipped. Names are copied into QStrings because pName points into buffer.
                if (!info[i].pName) throw PrinterEnumerationError("registro de impresora sin nombre");
                const QString name = QString::fromWCharArray(info[i].pName);
                if (!name.isEmpty()) names.push_back(name);
            }
        }
        return names;
    }

    bool openPrinter(const QString& name, Handle* handle) override {
        *handle = nullptr;
        const Spooler& s = spooler();
        if (!s.ok) {
            t_lastError = ERROR_PROC_NOT_FOUND;
            return false;
        }
        // Only printers of this computer: a UNC path or any other name the spooler would resolve on
        // another server is refused like a missing printer.
        QStringList installed;
        // If the list cannot be read, installed stays empty and the name is refused below, so the
        // exception does not leave openPrinter(), whose callers expect false and an error code.
        try {
            installed = enumeratePrinters();
        } catch (const PrinterEnumerationError&) {
        }
        if (!installed.contains(name)) {
            t_lastError = ERROR_INVALID_PRINTER_NAME;
            return false;
        }
        // OpenPrinterW() takes a non-const string, hence the local copy. The null third argument
        // asks for the default access and data type.
        std::wstring w = wide(name);
        HANDLE h = nullptr;
        const BOOL ok = s.openPrinter(w.data(), &h, nullptr);
        if (!ok) {
            t_lastError = s.getLastError();
            return false;
        }
        *handle = h;
        return true;
    }

    bool startDocPrinter(Handle handle, const QString& documentName, const QString& dataType) override {
        const Spooler& s = spooler();
        // DOC_INFO_1W holds bare pointers, so both strings need to live in named locals until
        // startDoc returns.
        std::wstring doc = wide(documentName);
        std::wstring type = wide(dataType);
        DOC_INFO_1W info{};
        info.pDocName = doc.data();
        // Null sends the output to the printer; a name here would send it to a file.
        info.pOutputFile = nullptr;
        info.pDatatype = type.data();
        // The 1 is the structure level and has to match DOC_INFO_1W. The result is the job id, of
        // which only zero, meaning failure, matters here.
        const DWORD job = s.startDoc(static_cast<HANDLE>(handle), 1, reinterpret_cast<LPBYTE>(&info));
        if (job == 0) {
            t_lastError = s.getLastError();
            return false;
        }
        return true;
    }

    bool startPagePrinter(Handle handle) override { return step(spooler().startPage, handle); }

    bool writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) override {
        const Spooler& s = spooler();
        // A DWORD of its own, since DWORD* and std::uint32_t* are different pointer types. The
        // count is passed on even when the call fails, so the caller can see how far it got.
        DWORD count = 0;
        const BOOL ok = s.write(static_cast<HANDLE>(handle), const_cast<char*>(data), length, &count);
        *written = count;
        if (!ok) {
            t_lastError = s.getLastError();
            return false;
        }
        return true;
    }

    bool endPagePrinter(Handle handle) override { return step(spooler().endPage, handle); }
    bool endDocPrinter(Handle handle) override { return step(spooler().endDoc, handle); }
    bool closePrinter(Handle handle) override { return step(spooler().close, handle); }
    std::uint32_t lastError() override { return t_lastError; }

private:
    // Shared by the four calls that take nothing but a handle. The error is fetched directly after
    // the failing call, before other API calls can change it.
    static bool step(HandleFn fn, Handle handle) {
        if (!fn(static_cast<HANDLE>(handle))) {
            t_lastError = spooler().getLastError();
            return false;
        }
        return true;
    }
};

}  // namespace

RawPrinterBackend& systemRawPrinter() {
    static WindowsSpooler printer;
    return printer;
}

}  // namespace corvane::printing
