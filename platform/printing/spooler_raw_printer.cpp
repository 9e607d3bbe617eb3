/*
 * Adapts the raw printer interface to a win::Spooler, converting text between QString and UTF-8.
 * openPrinter() checks the name against a fresh list before the spooler sees it; the other steps
 * pass straight through. A refusal made here is kept per thread in t_refused, which each step
 * clears on entry and lastError() prefers over the spooler's own code.
 */
#include "platform/printing/spooler_raw_printer.h"

namespace corvane::printing {
namespace {
thread_local std::uint32_t t_refused = 0;  // an error the adapter decided itself, until the next step
}

QStringList SpoolerRawPrinter::enumeratePrinters() {
    std::vector<std::string> names;
    std::string error;
    if (!spooler_.enumeratePrinters(&names, &error)) throw PrinterEnumerationError(error);
    QStringList out;
    for (const std::string& n : names) out.push_back(QString::fromStdString(n));
    return out;
}

bool SpoolerRawPrinter::openPrinter(const QString& name, Handle* handle) {
    *handle = nullptr;
    // Without this reset an earlier refusal would hide the spooler's error for this call.
    t_refused = 0;
    QStringList installed;
    // A list that cannot be read leaves installed empty, so every name is refused and no exception
    // escapes.
    try {
        installed = enumeratePrinters();
    } catch (const PrinterEnumerationError&) {}
    if (name.isEmpty() || !installed.contains(name)) {
        t_refused = win::kErrorInvalidPrinterName;
        return false;
    }
    return spooler_.openPrinter(name.toStdString(), handle);
}

bool SpoolerRawPrinter::startDocPrinter(Handle handle, const QString& documentName, const QString& dataType) {
    t_refused = 0;
    return spooler_.startDocPrinter(handle, documentName.toStdString(), dataType.toStdString());
}

bool SpoolerRawPrinter::startPagePrinter(Handle handle) {
    t_refused = 0;
    return spooler_.startPagePrinter(handle);
}

bool SpoolerRawPrinter::writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) {
    t_refused = 0;
    return spooler_.writePrinter(handle, data, length, written);
}

bool SpoolerRawPrinter::endPagePrinter(Handle handle) {
    t_refused = 0;
    return spooler_.endPagePrinter(handle);
}

bool SpoolerRawPrinter::endDocPrinter(Handle handle) {
    t_refused = 0;
    return spooler_.endDocPrinter(handle);
}

bool SpoolerRawPrinter::closePrinter(Handle handle) {
    t_refused = 0;
    return spooler_.closePrinter(handle);
}

// Zero means that nothing was refused here, so the question goes on to the spooler.
std::uint32_t SpoolerRawPrinter::lastError() { return t_refused ? t_refused : spooler_.lastError(); }

#ifdef _WIN32
RawPrinterBackend& systemRawPrinter() {
    static SpoolerRawPrinter printer(win::windowsSpooler());
    return printer;
}
#endif

}  // namespace corvane::printing
