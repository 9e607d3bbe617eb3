#ifndef _WIN32

#include "platform/printing/raw_printer_cups.h"

#include <cups/cups.h>

#include <cerrno>
#include <memory>

namespace corvane::printing {
namespace {

thread_local std::uint32_t t_lastError = 0;

struct CupsJob {
    http_t* http = nullptr;
    QByteArray printer;
    QByteArray title;
    int jobId = 0;
    bool documentStarted = false;
};

void setError(std::uint32_t code) { t_lastError = code; }
void setIppError() { setError(static_cast<std::uint32_t>(cupsLastError())); }

// Names of the queues the connected server lists, in its order.
bool listQueues(http_t* http, QStringList* out) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const attrs[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, attrs);
    ipp_t* response = cupsDoRequest(http, request, "/");  // frees the request
    const ipp_status_t status = cupsLastError();
    if (!response) {
        // A server without any queue answers "not found".
        if (status == IPP_STATUS_ERROR_NOT_FOUND) return true;
        setIppError();
        return false;
    }
    if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        setIppError();
        return false;
    }
    for (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
         a = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
        if (const char* name = ippGetString(a, 0, nullptr)) out->push_back(QString::fromUtf8(name));
    }
    ippDelete(response);
    return true;
}

}  // namespace

CupsRawPrinter::CupsRawPrinter(QString server, int port) : server_(std::move(server)), port_(port) {}

namespace {
http_t* connectTo(const QString& server, int port) {
    const QByteArray host = server.isEmpty() ? QByteArray(cupsServer()) : server.toUtf8();
    const int p = port > 0 ? port : ippPort();
    http_t* http = httpConnect2(host.constData(), p, nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!http) setError(errno ? static_cast<std::uint32_t>(errno) : 1u);
    return http;
}
}  // namespace

QStringList CupsRawPrinter::enumeratePrinters() {
    http_t* http = connectTo(server_, port_);
    if (!http) throw PrinterEnumerationError("no se pudo conectar con CUPS (" + std::to_string(t_lastError) + ")");
    QStringList names;
    const bool ok = listQueues(http, &names);
    httpClose(http);
    if (!ok) throw PrinterEnumerationError(std::string("CUPS: ") + cupsLastErrorString());
    return names;
}

bool CupsRawPrinter::openPrinter(const QString& name, Handle* handle) {
    *handle = nullptr;
    http_t* http = connectTo(server_, port_);
    if (!http) return false;
    QStringList queues;
    if (!listQueues(http, &queues)) {
        httpClose(http);
        return false;
    }
    if (!queues.contains(name)) {
        httpClose(http);
        setError(static_cast<std::uint32_t>(IPP_STATUS_ERROR_NOT_FOUND));
        return false;
    }
    auto* job = new CupsJob;
    job->http = http;
    job->printer = name.toUtf8();
    *handle = job;
    return true;
}

bool CupsRawPrinter::startDocPrinter(Handle handle, const QString& documentName, const QString&) {
    auto* job = static_cast<CupsJob*>(handle);
    job->title = documentName.toUtf8();
    job->jobId = cupsCreateJob(job->http, job->printer.constData(), job->title.constData(), 0, nullptr);
    if (job->jobId <= 0) {
        job->jobId = 0;
        setIppError();
        return false;
    }
    return true;
}

bool CupsRawPrinter::startPagePrinter(Handle handle) {
    auto* job = static_cast<CupsJob*>(handle);
    // The whole ticket is one raw document of the job, passed to the printer untouched.
    const http_status_t st = cupsStartDocument(job->http, job->printer.constData(), job->jobId,
                                               job->title.constData(), CUPS_FORMAT_RAW, 1);
    if (st != HTTP_STATUS_CONTINUE) {
        setIppError();
        return false;
    }
    job->documentStarted = true;
    return true;
}

bool CupsRawPrinter::writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) {
    auto* job = static_cast<CupsJob*>(handle);
    *written = 0;
    if (cupsWriteRequestData(job->http, data, length) != HTTP_STATUS_CONTINUE) {
        setIppError();
        return false;
    }
    *written = length;
    return true;
}

bool CupsRawPrinter::endPagePrinter(Handle) { return true; }

bool CupsRawPrinter::endDocPrinter(Handle handle) {
    auto* job = static_cast<CupsJob*>(handle);
    if (!job->documentStarted) {
        // A job that never got its document would wait forever in the queue.
        const ipp_status_t st = cupsCancelJob2(job->http, job->printer.constData(), job->jobId, 0);
        job->jobId = 0;
        if (st > IPP_STATUS_OK_CONFLICTING) {
            setIppError();
            return false;
        }
        return true;
    }
    job->documentStarted = false;
    const ipp_status_t st = cupsFinishDocument(job->http, job->printer.constData());
    if (st > IPP_STATUS_OK_CONFLICTING) {
        setIppError();
        return false;
    }
    return true;
}

bool CupsRawPrinter::closePrinter(Handle handle) {
    auto* job = static_cast<CupsJob*>(handle);
    httpClose(job->http);
    delete job;
    return true;
}

std::uint32_t CupsRawPrinter::lastError() { return t_lastError; }

RawPrinterBackend& systemRawPrinter() {
    static CupsRawPrinter printer;
    return printer;
}

}  // namespace corvane::printing

#endif
