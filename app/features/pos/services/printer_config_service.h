#pragma once
// Which printer prints receipts and invoice tickets and which prints kitchen tickets: two names kept in
// the local preferences ("selectedSalesPrinter", "selectedKitchenPrinter"), and the printers detected on
// this computer in this run. All static; everything runs on the event loop.
//
//   co_await PrinterConfigService::loadConfigurations();
//   PrinterConfigService::setSalesPrinter("EPSON_TM_T20");
//   co_await PrinterConfigService::saveConfigurations();
//   std::string target = PrinterConfigService::getKitchenPrinter();   // "" when none

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

class PrinterConfigService {
public:
    // Reads both chosen names from the preferences; never fails (a failure leaves both "").
    static QCoro::Task<void> loadConfigurations();
    // Stores both chosen names; never fails (a failure is written to the console).
    static QCoro::Task<void> saveConfigurations();

    static void setSalesPrinter(const std::string& name);    // in memory only
    static void setKitchenPrinter(const std::string& name);  // in memory only
    // Keeps the usable names: not empty, not the placeholder "No se encontraron impresoras", not an
    // "Error..." entry.
    static void setAvailablePrinters(const std::vector<std::string>& names);

    // The printer to use now: the chosen one when no detection ran or it was detected, else the first
    // detected one, else "".
    static std::string getSalesPrinter();
    static std::string getKitchenPrinter();

    // The chosen names and the detected list as held.
    static std::string selectedSalesPrinter();
    static std::string selectedKitchenPrinter();
    static std::vector<std::string> availablePrinters();

    static void resetForTests();
};

// What a printer detection gives the settings screen.
struct PrinterDetection {
    std::vector<std::string> entries;  // names, or "No se encontraron impresoras", or "Error detecting printers: ..."
    bool failed = false;
};

// Names of the printers installed on this computer, without empty names and repeats, in the spooler's
// order. Throws corvane::printing::PrinterEnumerationError.
std::vector<std::string> listInstalledPrinters();

// The printers of this computer as the category printer page offers them: the names without repeats, or
// "No se encontraron impresoras", or "Error detecting printers: <error>" (with the console line). Hands
// nothing to PrinterConfigService.
PrinterDetection findPrinters();

// The settings screen's detection: lists the printers, hands them to PrinterConfigService (which keeps
// its previous list when the detection fails) and writes the console line.
PrinterDetection detectPrinters();
