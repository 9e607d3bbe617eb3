/*
 * Sends raw jobs to CUPS queues through functions looked up in libcups at run time. openPrinter()
 * connects, checks the name against the queues the server lists and hands out a heap-allocated
 * CupsJob as the handle. That job carries the connection, the job id and the document state
 * through startDocPrinter(), startPagePrinter(), writePrinter() and endDocPrinter(), in that
 * order, until closePrinter() frees it. A step that fails returns false and leaves its code in a
 * thread-local that lastError() reads, so ask on the same thread; enumeratePrinters() throws
 * instead.
 */
#ifndef _WIN32

#include "platform/printing/raw_printer_cups.h"

#include <cups/cups.h>

#include <cerrno>
#include <dlfcn.h>
#include <memory>
#include <type_traits>

namespace corvane::printing {
namespace {

// Holds an errno value, an IPP status or a plain 1, depending on what failed. Success does not
// reset it, so it means something only right after a step returned false.
thread_local std::uint32_t t_lastError = 0;

// libcups is loaded when the first job or printer list needs it, not with the program: with what it pulls
// in (GnuTLS, Kerberos, Avahi, ...) loading it took longer than anything else the program's start links,
// and most starts print nothing before the first view is up.
struct CupsLibrary {
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::cupsLastError) cupsLastError = nullptr;
    decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
    decltype(&::ippNewRequest) ippNewRequest = nullptr;
    decltype(&::ippAddStrings) ippAddStrings = nullptr;
    decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
    decltype(&::ippDelete) ippDelete = nullptr;
    decltype(&::ippFindAttribute) ippFindAttribute = nullptr;
    decltype(&::ippFindNextAttribute) ippFindNextAttribute = nullptr;
    decltype(&::ippGetString) ippGetString = nullptr;
    decltype(&::cupsCreateJob) cupsCreateJob = nullptr;
    decltype(&::cupsStartDocument) cupsStartDocument = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::cupsCancelJob2) cupsCancelJob2 = nullptr;
    decltype(&::cupsFinishDocument) cupsFinishDocument = nullptr;
};

// The loaded library, or nullptr when it cannot be loaded (it stays loaded for the rest of the process).
const CupsLibrary* loadCups() {
    // The static is initialised once, even with several threads arriving together, and a failed
    // load is remembered too: later calls get nullptr without another attempt.
    static const CupsLibrary* const library = []() -> const CupsLibrary* {
        // RTLD_NOW makes a missing dependency show up here as a null handle instead of at some
        // later call; RTLD_LOCAL keeps the library's symbols out of the global lookup.
        void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static CupsLibrary l;
        bool complete = true;
        // Takes the pointer type from the field, which has it from the CUPS header. One missing
        // symbol makes the whole library count as absent, so callers need not test single
        // pointers.
        auto resolve = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            complete = complete && fn;
        };
        resolve(l.cupsServer, "cupsServer");
        resolve(l.ippPort, "ippPort");
        resolve(l.cupsEncryption, "cupsEncryption");
        resolve(l.httpConnect2, "httpConnect2");
        resolve(l.httpClose, "httpClose");
        resolve(l.cupsLastError, "cupsLastError");
        resolve(l.cupsLastErrorString, "cupsLastErrorString");
        resolve(l.ippNewRequest, "ippNewRequest");
        resolve(l.ippAddStrings, "ippAddStrings");
        resolve(l.cupsDoRequest, "cupsDoRequest");
        resolve(l.ippDelete, "ippDelete");
        resolve(l.ippFindAttribute, "ippFindAttribute");
        resolve(l.ippFindNextAttribute, "ippFindNextAttribute");
        resolve(l.ippGetString, "ippGetString");
        resolve(l.cupsCreateJob, "cupsCreateJob");
        resolve(l.cupsStartDocument, "cupsStartDocument");
        resolve(l.cupsWriteRequestData, "cupsWriteRequestData");
        resolve(l.cupsCancelJob2, "cupsCancelJob2");
        resolve(l.cupsFinishDocument, "cupsFinishDocument");
        return complete ? &l : nullptr;
    }();
    return library;
}

// Only after connectTo() succeeded, which needs the library loaded.
const CupsLibrary& cups() { return *loadCups(); }

// The object behind a Handle. It owns the connection, and its UTF-8 copies of the names outlive
// the QStrings passed in, as later steps need them again.
struct CupsJob {
    http_t* http = nullptr;
    QByteArray printer;
    QByteArray title;
    int jobId = 0;
    // Set once the server accepts the document; endDocPrinter() uses it to choose between
    // finishing the document and cancelling the job.
    bool documentStarted = false;
};

void setError(std::uint32_t code) { t_lastError = code; }
void setIppError() { setError(static_cast<std::uint32_t>(cups().cupsLastError())); }

// Names of the queues the connected server lists, in its order.
bool listQueues(http_t* http, QStringList* out) {
    ipp_t* request = cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const attrs[] = {"printer-name"};
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, attrs);
    ipp_t* response = cups().cupsDoRequest(http, request, "/");  // frees the request
    // Read at once, because the next CUPS request on this thread replaces it.
    const ipp_status_t status = cups().cupsLastError();
    if (!response) {
        // A server without any queue answers "not found".
        if (status == IPP_STATUS_ERROR_NOT_FOUND) return true;
        setIppError();
        return false;
    }
    // IPP success codes run from 0 to IPP_STATUS_OK_CONFLICTING (2); anything above is an error.
    // "Not found" is let through here as well: the loop then adds no names and the result is an
    // empty list, not a failure.
    if (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND) {
        cups().ippDelete(response);
        setIppError();
        return false;
    }
    for (ipp_attribute_t* a = cups().ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
         a = cups().ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
        // The string belongs to the response, so it is copied before ippDelete() releases it.
        if (const char* name = cups().ippGetString(a, 0, nullptr)) out->push_back(QString::fromUtf8(name));
    }
    cups().ippDelete(response);
    return true;
}

}  // namespace

CupsRawPrinter::CupsRawPrinter(QString server, int port) : server_(std::move(server)), port_(port) {}

namespace {
// Has to be the first step of any operation: cups() dereferences the result of loadCups()
// unchecked, and this is where a missing library is turned into ENOENT. The caller owns the
// returned connection and closes it with httpClose().
http_t* connectTo(const QString& server, int port) {
    if (!loadCups()) {
        setError(static_cast<std::uint32_t>(ENOENT));
        return nullptr;
    }
    // Server and port fall back separately: server "pos1" with port 0 connects to pos1 on
    // ippPort(), while an empty server with port 8631 uses cupsServer() on 8631.
    const QByteArray host = server.isEmpty() ? QByteArray(cups().cupsServer()) : server.toUtf8();
    const int p = port > 0 ? port : cups().ippPort();
    // AF_UNSPEC allows IPv4 and IPv6; the 1 asks for a blocking connection and 30000 limits the
    // connection attempt to 30 seconds.
    http_t* http =
        cups().httpConnect2(host.constData(), p, nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, 30000, nullptr);
    // errno may be 0 here, and 1 then stands in so that a failed connection does not report 0.
    if (!http) setError(errno ? static_cast<std::uint32_t>(errno) : 1u);
    return http;
}
}  // namespace

QStringList CupsRawPrinter::enumeratePrinters() {
    http_t* http = connectTo(server_, port_);
    if (!http) throw PrinterEnumerationError("no se pudo conectar con CUPS (" + std::to_string(t_lastError) + ")");
    QStringList names;
    const bool ok = listQueues(http, &names);
    // Closed before the result is tested, so the throwing path releases the connection too.
    cups().httpClose(http);
    if (!ok) throw PrinterEnumerationError(std::string("CUPS: ") + cups().cupsLastErrorString());
    return names;
}

bool CupsRawPrinter::openPrinter(const QString& name, Handle* handle) {
    *handle = nullptr;
    http_t* http = connectTo(server_, port_);
    if (!http) return false;
    QStringList queues;
    if (!listQueues(http, &queues)) {
        cups().httpClose(http);
        return false;
    }
    // The match is exact and case-sensitive: with "Caja" listed, "caja" is refused. No CUPS call
    // has failed at this point, so the code is set by hand.
    if (!queues.contains(name)) {
        cups().httpClose(http);
        setError(static_cast<std::uint32_t>(IPP_STATUS_ERROR_NOT_FOUND));
        return false;
    }
    // From here the connection belongs to the job and closePrinter() must be called; the failure
    // paths above close it themselves.
    auto* job = new CupsJob;
    job->http = http;
    job->printer = name.toUtf8();
    *handle = job;
    return true;
}

// The data type is ignored, since startPagePrinter() fixes the format as raw. This creates a job
// that has no document yet.
bool CupsRawPrinter::startDocPrinter(Handle handle, const QString& documentName, const QString&) {
    auto* job = static_cast<CupsJob*>(handle);
    job->title = documentName.toUtf8();
    job->jobId = cups().cupsCreateJob(job->http, job->printer.constData(), job->title.constData(), 0, nullptr);
    if (job->jobId <= 0) {
        job->jobId = 0;
        setIppError();
        return false;
    }
    return true;
}

// The document is opened here, not in startDocPrinter(). The final argument 1 tells CUPS that it
// is the last document of the job, so a job gets one page call.
bool CupsRawPrinter::startPagePrinter(Handle handle) {
    auto* job = static_cast<CupsJob*>(handle);
    // The whole ticket is one raw document of the job, passed to the printer untouched.
    const http_status_t st = cups().cupsStartDocument(job->http, job->printer.constData(), job->jobId,
                                                      job->title.constData(), CUPS_FORMAT_RAW, 1);
    // HTTP_STATUS_CONTINUE means that the server is waiting for the document's bytes;
    // writePrinter() relies on that state.
    if (st != HTTP_STATUS_CONTINUE) {
        setIppError();
        return false;
    }
    job->documentStarted = true;
    return true;
}

// Reports all or nothing: written is the full length on success and 0 on failure.
bool CupsRawPrinter::writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) {
    auto* job = static_cast<CupsJob*>(handle);
    *written = 0;
    if (cups().cupsWriteRequestData(job->http, data, length) != HTTP_STATUS_CONTINUE) {
        setIppError();
        return false;
    }
    *written = length;
    return true;
}

// CUPS has no page step for raw data; the document stays open until endDocPrinter().
bool CupsRawPrinter::endPagePrinter(Handle) { return true; }

bool CupsRawPrinter::endDocPrinter(Handle handle) {
    auto* job = static_cast<CupsJob*>(handle);
    if (!job->documentStarted) {
        // A job that never got its document would wait forever in the queue.
        const ipp_status_t st = cups().cupsCancelJob2(job->http, job->printer.constData(), job->jobId, 0);
        job->jobId = 0;
        if (st > IPP_STATUS_OK_CONFLICTING) {
            setIppError();
            return false;
        }
        return true;
    }
    job->documentStarted = false;
    // Ends the data and reads the server's answer, so a job whose writes all succeeded can still
    // fail here.
    const ipp_status_t st = cups().cupsFinishDocument(job->http, job->printer.constData());
    if (st > IPP_STATUS_OK_CONFLICTING) {
        setIppError();
        return false;
    }
    return true;
}

// Closes the connection and frees the job, after which the handle dangles. It neither finishes nor
// cancels a document, so endDocPrinter() comes first.
bool CupsRawPrinter::closePrinter(Handle handle) {
    auto* job = static_cast<CupsJob*>(handle);
    cups().httpClose(job->http);
    delete job;
    return true;
}

std::uint32_t CupsRawPrinter::lastError() { return t_lastError; }

RawPrinterBackend& systemRawPrinter() {
    // Built with an empty server and port 0, which connectTo() resolves to the system's defaults.
    // Building it does not load libcups yet.
    static CupsRawPrinter printer;
    return printer;
}

}  // namespace corvane::printing

#endif
