#pragma once
// The Windows print spooler's calls for a raw job and printer enumeration, with UTF-8 names and no Qt.
// windowsSpooler() (spooler_win.cpp) is the real one; SpoolerRawPrinter (platform/printing) adapts any
// Spooler to the application's RawPrinterBackend, so tests drive the adapter with a fake.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::win {

class Spooler {
public:
    using Handle = void*;
    virtual ~Spooler() = default;

    // Names of the local printers and printer connections, in the spooler's order. False (with `error`
    // telling why) when the spooler cannot be asked or answers with a printer without a name.
    virtual bool enumeratePrinters(std::vector<std::string>* names, std::string* error) = 0;
    virtual bool openPrinter(const std::string& name, Handle* handle) = 0;
    virtual bool startDocPrinter(Handle handle, const std::string& documentName, const std::string& dataType) = 0;
    virtual bool startPagePrinter(Handle handle) = 0;
    virtual bool writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) = 0;
    virtual bool endPagePrinter(Handle handle) = 0;
    virtual bool endDocPrinter(Handle handle) = 0;
    virtual bool closePrinter(Handle handle) = 0;
    // The Windows error code of the last failed step on this thread.
    virtual std::uint32_t lastError() = 0;
};

// The spooler of this computer (winspool.drv), one for the process. Windows only.
Spooler& windowsSpooler();

// Error codes the adapter reports itself.
inline constexpr std::uint32_t kErrorInvalidPrinterName = 1801;  // ERROR_INVALID_PRINTER_NAME
inline constexpr std::uint32_t kErrorProcNotFound = 127;         // ERROR_PROC_NOT_FOUND

}  // namespace corvane::win
