#pragma once
// Raw ESC/POS jobs through CUPS (Linux): each job is sent as application/vnd.cups-raw to a queue of the
// CUPS server this computer uses. Only queues that server lists are accepted as printer names: a name
// such as "queue@host" or an ipp:// address is refused, never followed to another server.

#ifndef _WIN32

#include "platform/printing/raw_printer.h"

namespace corvane::printing {

class CupsRawPrinter : public RawPrinterBackend {
public:
    // server: a host name or the path of a local socket; empty means the system's CUPS server.
    explicit CupsRawPrinter(QString server = {}, int port = 0);

    QString errorSource() const override { return QStringLiteral("CUPS"); }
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
    QString server_;
    int port_ = 0;
};

}  // namespace corvane::printing

#endif
