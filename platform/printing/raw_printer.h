#pragma once
// The print spooler as the application sees it: the few calls a raw ESC/POS job needs, one to one with the
// Windows spooler (OpenPrinter, StartDocPrinter, StartPagePrinter, WritePrinter, EndPagePrinter,
// EndDocPrinter, ClosePrinter, GetLastError) plus printer enumeration. The job's step order, its clean-up
// and its error texts live with the caller; a backend only performs single steps and reports failures as
// false plus lastError().
//
// Backends: the Windows spooler (raw_printer_win.cpp), CUPS raw queues elsewhere (raw_printer_cups.cpp),
// and RecordingRawPrinter for tests.
//
// Jobs go only to printers installed on this computer: opening a name that enumeratePrinters() does not
// list fails like opening a missing printer, and never reaches out to another print server.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace corvane::printing {

class PrinterEnumerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RawPrinterBackend {
public:
    using Handle = void*;

    virtual ~RawPrinterBackend() = default;

    // The label that goes in front of error codes in messages ("Win32" for the Windows spooler).
    virtual QString errorSource() const = 0;

    // Names of the printers of this computer (local queues and printer connections), in the spooler's
    // order. Throws PrinterEnumerationError when the spooler cannot be asked.
    virtual QStringList enumeratePrinters() = 0;

    virtual bool openPrinter(const QString& name, Handle* handle) = 0;
    virtual bool startDocPrinter(Handle handle, const QString& documentName, const QString& dataType) = 0;
    virtual bool startPagePrinter(Handle handle) = 0;
    virtual bool writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) = 0;
    virtual bool endPagePrinter(Handle handle) = 0;
    virtual bool endDocPrinter(Handle handle) = 0;
    virtual bool closePrinter(Handle handle) = 0;
    // The error code of the last failed step on this thread.
    virtual std::uint32_t lastError() = 0;
};

// The process-wide backend: the platform's own unless a test installed another.
RawPrinterBackend& rawPrinter();
// Installs a backend for the process (nullptr restores the platform's own). The caller keeps ownership.
void setRawPrinter(RawPrinterBackend* backend);

// Installs a backend for the lifetime of the object.
class ScopedRawPrinter {
public:
    explicit ScopedRawPrinter(RawPrinterBackend& backend) { setRawPrinter(&backend); }
    ~ScopedRawPrinter() { setRawPrinter(nullptr); }
    ScopedRawPrinter(const ScopedRawPrinter&) = delete;
    ScopedRawPrinter& operator=(const ScopedRawPrinter&) = delete;
};

// The platform's own backend (a single instance for the process).
RawPrinterBackend& systemRawPrinter();

}  // namespace corvane::printing
