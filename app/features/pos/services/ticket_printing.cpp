/*
 * Turns a sale into ticket bytes and sends them to a printer as one raw spooler job. printReceipt
 * unpacks a header into printTicket, which awaits the generated bytes, asks PrinterConfigService
 * for the printer and passes both through printUsbTicketWindows to sendRawTicket. Failures travel
 * back up that chain as exceptions. preloadOrganizationLogo stands apart: it fills the shared
 * LogoCache and reports its problems on the console.
 */
#include "features/pos/services/ticket_printing.h"

#include "features/pos/printing/logo_cache.h"
#include "features/pos/printing/raster.h"
#include "features/pos/printing/receipt_ticket.h"
#include "features/pos/printing/ticket_common.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/terminal_context.h"
#include "platform/log.h"
#include "platform/printing/raw_printer.h"

using corvane::printing::RawPrinterBackend;

// Matches the kind and argument name that sendRawTicket throws for a blank printer name, so the
// two must change together. Spooler failures have Kind::state and give false.
bool isMissingPrinter(const PrintError& e) {
    return e.kind() == PrintError::Kind::argument && e.argumentName() == "printerName";
}

void sendRawTicket(const QByteArray& bytes, const std::string& printerName) {
    // Trimming serves this test only: "   " is refused here, while " EPSON " goes to the spooler
    // with its blanks.
    if (printing::trimmed(printerName).empty()) {
        throw PrintError(PrintError::Kind::argument, "No está configurada", "printerName", printerName);
    }
    RawPrinterBackend& spooler = corvane::printing::rawPrinter();
    const QString name = QString::fromStdString(printerName);  // exactly as given, blanks included
    const std::string source = spooler.errorSource().toStdString();
    // Reads lastError at the moment it is called, so it has to run straight after the failed step,
    // before another spooler call can replace the code.
    auto stepFailed = [&](const char* step) {
        return PrintError(PrintError::Kind::state,
                          std::string(step) + " falló (" + source + " " + std::to_string(spooler.lastError()) + ").");
    };

    RawPrinterBackend::Handle handle = nullptr;
    // Each flag is set only once its call has succeeded, so the catch block undoes just what was
    // begun. If WritePrinter fails, the page, the document and the handle are all released; if
    // StartDocPrinter fails, only the handle is.
    bool opened = false;
    bool docStarted = false;
    bool docEnded = false;
    bool pageStarted = false;
    bool pageEnded = false;
    std::uint32_t written = 0;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    try {
        if (!spooler.openPrinter(name, &handle)) {
            throw PrintError(PrintError::Kind::state, "No se pudo abrir \"" + printerName + "\" (" + source + " " +
                                                          std::to_string(spooler.lastError()) + ").");
        }
        opened = true;
        if (!spooler.startDocPrinter(handle, QStringLiteral("Ticket POS"), QStringLiteral("RAW"))) {
            throw stepFailed("StartDocPrinter");
        }
        docStarted = true;
        if (!spooler.startPagePrinter(handle)) throw stepFailed("StartPagePrinter");
        pageStarted = true;
        if (!spooler.writePrinter(handle, bytes.constData(), length, &written)) throw stepFailed("WritePrinter");
        // A write can report success and still take fewer bytes: 300 of 512 ends here as an error
        // instead of passing for a whole ticket.
        if (written != length) {
            throw PrintError(PrintError::Kind::state, "Impresión incompleta: se escribieron " +
                                                          std::to_string(written) + " de " + std::to_string(length) +
                                                          " bytes.");
        }
        if (!spooler.endPagePrinter(handle)) throw stepFailed("EndPagePrinter");
        pageEnded = true;
        if (!spooler.endDocPrinter(handle)) throw stepFailed("EndDocPrinter");
        docEnded = true;
        corvane::log::console("✅ Ticket enviado a \"" + printerName + "\" (" + std::to_string(written) + " bytes)");
    } catch (...) {
        // Cleanup runs from the inside out: page, document, handle. Its results are ignored so
        // that the caller gets the first failure, which the bare throw passes on unchanged.
        if (pageStarted && !pageEnded) spooler.endPagePrinter(handle);
        if (docStarted && !docEnded) spooler.endDocPrinter(handle);
        if (opened) spooler.closePrinter(handle);
        throw;
    }
    // Reached only on success, since the catch block rethrows, so the handle is closed once on
    // either path.
    spooler.closePrinter(handle);
}

// There is no co_await inside, so the whole job runs on the calling thread without yielding. Being
// a coroutine, it delivers a PrintError when the task is awaited.
QCoro::Task<void> printUsbTicketWindows(QByteArray bytes, std::string printerName) {
    sendRawTicket(bytes, printerName);
    co_return;
}

// The parameters are taken by value so that they live in the coroutine's own frame and outlast the
// caller's objects while the ticket is being generated.
QCoro::Task<void> printTicket(Sale sale, std::optional<std::string> branchEmail,
                              std::optional<std::string> branchLocation, std::optional<std::string> branchName,
                              std::optional<std::string> branchPhone, std::optional<std::string> branchWebsite,
                              double dollarPrice, std::string cashierName, std::optional<std::string> fiscalAddress,
                              std::optional<std::string> fiscalCompanyName, std::optional<std::string> fiscalTaxId,
                              bool isDriveThru, bool isTakeaway, std::optional<std::string> organizationName,
                              bool isAccountStatement) {
    printing::ReceiptOptions options;
    options.branchEmail = std::move(branchEmail);
    options.branchWebsite = std::move(branchWebsite);
    options.dollarPrice = dollarPrice;
    options.fiscalAddress = std::move(fiscalAddress);
    options.fiscalCompanyName = std::move(fiscalCompanyName);
    options.fiscalTaxId = std::move(fiscalTaxId);
    options.isAccountStatement = isAccountStatement;
    options.isDriveThru = isDriveThru;
    options.isTakeaway = isTakeaway;
    options.organizationName = std::move(organizationName);
    const QByteArray bytes = co_await printing::generatePrettyOrderTicketForSale(
        std::move(sale), std::move(branchLocation), std::move(branchName), std::move(branchPhone),
        std::move(cashierName), std::move(options));
    // Asking for the printer after the await means a choice changed during generation takes
    // effect. When there is none the name is "", which sendRawTicket refuses with the error
    // isMissingPrinter recognises.
    co_await printUsbTicketWindows(bytes, PrinterConfigService::getSalesPrinter());
}

QCoro::Task<void> printReceipt(Sale sale, ReceiptHeader h, bool isAccountStatement) {
    // Both flags are copied before the sale is moved into the call; argument evaluation order is
    // not fixed, so reading them there could touch a moved-from sale.
    const bool driveThru = sale.isDriveThru;
    const bool takeaway = sale.isTakeaway;
    QCoro::Task<void> job =
        printTicket(std::move(sale), std::move(h.branchEmail), std::move(h.branchLocation), std::move(h.branchName),
                    std::move(h.branchPhone), std::move(h.branchWebsite), h.dollarPrice, std::move(h.cashierName),
                    std::move(h.fiscalAddress), std::move(h.companyName), std::move(h.taxId), driveThru, takeaway,
                    std::move(h.organizationName), isAccountStatement);
    co_await std::move(job);
}

QCoro::Task<void> preloadOrganizationLogo(std::string logoUrl) {
    using printing::LogoCache;
    if (logoUrl.empty()) {
        corvane::log::console("⚠️ No hay URL de logo para precargar");
        co_return;
    }
    if (LogoCache::hasValidCache(logoUrl)) {
        corvane::log::console("✅ Logo ya está en caché, no es necesario precargar");
        co_return;
    }
    corvane::log::console("🔄 Precargando logo de la organización...");
    const printing::LogoFetch fetched = co_await printing::fetchLogo(logoUrl);
    if (fetched.error) {
        corvane::log::console("❌ Error precargando logo: " + *fetched.error);
        co_return;
    }
    // Any other status, such as 404, ends the preload with no console line and nothing stored.
    if (fetched.status != 200) co_return;
    // Decoding comes before storing, so a 200 reply whose body is not an image never enters the
    // cache.
    auto image = printing::decodeImage(fetched.body);
    if (!image) {
        corvane::log::console("❌ Error precargando logo: la respuesta no es una imagen");
        co_return;
    }
    LogoCache::setCache(logoUrl, *image);
    corvane::log::console("✅ Logo precargado exitosamente");
}
