#pragma once
// The application's raw printer over the Windows spooler's calls (corvane::win::Spooler): names cross as
// UTF-8, and jobs go only to printers that the spooler lists for this computer, so that a UNC path or a
// name that the spooler would resolve on another print server is refused like a missing printer.
// On Windows systemRawPrinter() is one of these over windowsSpooler(); tests drive it with a fake spooler.

#include "platform/printing/raw_printer.h"
#include "platform/win/spooler.h"

namespace corvane::printing {

class SpoolerRawPrinter : public RawPrinterBackend {
public:
    explicit SpoolerRawPrinter(win::Spooler& spooler) : spooler_(spooler) {}

    QString errorSource() const override { return QStringLiteral("Win32"); }
    QStringList enumeratePrinters() override;
    bool openPrinter(const QString& name, Handle* handle) override;
    bool startDocPrinter(Handle handle, const QString& documentName, const QString& dataType) override;
    bool startPagePrinter(Handle handle) override;
    bool writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) override;
    bool endPagePrinter(Handle handle) override;
    bool endDocPrinter(Handle handle) override;
    bool closePrinter(Handle handle) override;
    std::uint32_t lastError() override;

private:
    win::Spooler& spooler_;
};

}  // namespace corvane::printing
