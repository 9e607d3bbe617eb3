/*
 * Chooses the print backend: the installed override if there is one, otherwise the platform's own.
 * The override is not owned, so it must outlive its use.
 */
#include "platform/printing/raw_printer.h"

#include <atomic>

namespace corvane::printing {
namespace {
std::atomic<RawPrinterBackend*> g_override{nullptr};
}

RawPrinterBackend& rawPrinter() {
    if (auto* b = g_override.load()) return *b;
    return systemRawPrinter();
}

void setRawPrinter(RawPrinterBackend* backend) { g_override.store(backend); }

}  // namespace corvane::printing
