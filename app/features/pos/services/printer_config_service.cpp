/*
 * Keeps the chosen sales and kitchen printers and the list of detected ones in variables shared by
 * the whole process, and answers which printer a ticket should go to. loadConfigurations brings
 * the choices in from the preferences, the setters change them in memory only, and
 * saveConfigurations must follow for a change to survive a restart. detectPrinters refreshes the
 * list that pick checks a choice against, while findPrinters only reports what is installed. The
 * variables have no lock, so calls must not overlap across threads.
 */
#include "features/pos/services/printer_config_service.h"

#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/printing/raw_printer.h"

#include <algorithm>

namespace {

// The choices are stored under these names; changing one makes an existing selection read as not
// configured.
const QString kSalesKey = QStringLiteral("selectedSalesPrinter");
const QString kKitchenKey = QStringLiteral("selectedKitchenPrinter");
constexpr const char* kNoPrinters = "No se encontraron impresoras";

std::string g_selectedSalesPrinter;
std::string g_selectedKitchenPrinter;
std::vector<std::string> g_availablePrinters;

std::string shown(const std::string& name) { return name.empty() ? "(sin configurar)" : name; }

// Resolves a choice to a usable printer without changing the stored choice. If "A" is chosen and
// the list holds "B" and "C", it logs a warning and returns "B"; once "A" is detected again, it is
// returned again.
std::string pick(const std::string& chosen, const char* warningKind) {
    if (!chosen.empty()) {
        if (g_availablePrinters.empty()) return chosen;  // no detection ran: trust the choice
        if (std::find(g_availablePrinters.begin(), g_availablePrinters.end(), chosen) != g_availablePrinters.end()) {
            return chosen;
        }
        corvane::log::console(std::string("⚠️ Impresora de ") + warningKind + " \"" + chosen + "\" no disponible");
    }
    // Reached without a choice or with one that is not in the list. The first detected printer
    // stands in, and an empty name means there is none to offer.
    return g_availablePrinters.empty() ? std::string() : g_availablePrinters.front();
}

}  // namespace

QCoro::Task<void> PrinterConfigService::loadConfigurations() {
    try {
        const auto sales = corvane::Preferences::getString(kSalesKey);
        const auto kitchen = corvane::Preferences::getString(kKitchenKey);
        // A key that was never saved reads as an empty name, which pick treats as no choice.
        g_selectedSalesPrinter = sales ? sales->toStdString() : std::string();
        g_selectedKitchenPrinter = kitchen ? kitchen->toStdString() : std::string();
        corvane::log::console("📥 Configuraciones de impresora cargadas:");
        corvane::log::console("   - Ventas: " + shown(g_selectedSalesPrinter));
        corvane::log::console("   - Cocina: " + shown(g_selectedKitchenPrinter));
    } catch (const std::exception& e) {
        corvane::log::console(std::string("❌ Error cargando configuraciones de impresora: ") + e.what());
        // Both names are cleared, so a failure halfway cannot leave one printer loaded and the
        // other stale.
        g_selectedSalesPrinter.clear();
        g_selectedKitchenPrinter.clear();
    }
    co_return;
}

QCoro::Task<void> PrinterConfigService::saveConfigurations() {
    try {
        corvane::Preferences::setString(kSalesKey, QString::fromStdString(g_selectedSalesPrinter));
        corvane::Preferences::setString(kKitchenKey, QString::fromStdString(g_selectedKitchenPrinter));
        corvane::log::console("💾 Configuraciones de impresora guardadas:");
        corvane::log::console("   - Ventas: " + g_selectedSalesPrinter);
        corvane::log::console("   - Cocina: " + g_selectedKitchenPrinter);
    } catch (const std::exception& e) {
        // The error ends here and is not passed on; the choices in memory stay as they were and
        // remain in use.
        corvane::log::console(std::string("❌ Error guardando configuraciones de impresora: ") + e.what());
    }
    co_return;
}

void PrinterConfigService::setSalesPrinter(const std::string& name) {
    g_selectedSalesPrinter = name;
    corvane::log::console("🖨️ Impresora de ventas configurada: " + name);
}

void PrinterConfigService::setKitchenPrinter(const std::string& name) {
    g_selectedKitchenPrinter = name;
    corvane::log::console("🍳 Impresora de cocina configurada: " + name);
}

void PrinterConfigService::setAvailablePrinters(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const auto& n : names) {
        // Drops the texts that detection results carry in place of names: the "no printers" entry
        // and any that begins with "Error". Kept, they could be returned by pick as a printer.
        if (n.empty() || n == kNoPrinters || n.rfind("Error", 0) == 0) continue;
        kept.push_back(n);
    }
    g_availablePrinters = std::move(kept);
    corvane::log::console("📋 Impresoras disponibles actualizadas: " + std::to_string(g_availablePrinters.size()));
}

std::string PrinterConfigService::getSalesPrinter() { return pick(g_selectedSalesPrinter, "ventas"); }
// Unlike selectedKitchenPrinter, which gives the stored choice as it is, this may return a
// substitute for a printer that is not available.
std::string PrinterConfigService::getKitchenPrinter() { return pick(g_selectedKitchenPrinter, "cocina"); }
std::string PrinterConfigService::selectedSalesPrinter() { return g_selectedSalesPrinter; }
std::string PrinterConfigService::selectedKitchenPrinter() { return g_selectedKitchenPrinter; }
std::vector<std::string> PrinterConfigService::availablePrinters() { return g_availablePrinters; }

void PrinterConfigService::resetForTests() {
    g_selectedSalesPrinter.clear();
    g_selectedKitchenPrinter.clear();
    g_availablePrinters.clear();
}

// Returns each name once, in the order the system lists them, and leaves the shared list alone.
// Errors are left to the caller, and findPrinters catches them.
std::vector<std::string> listInstalledPrinters() {
    const QStringList found = corvane::printing::rawPrinter().enumeratePrinters();
    std::vector<std::string> names;
    for (const QString& n : found) {
        if (n.isEmpty()) continue;
        std::string s = n.toStdString();
        if (std::find(names.begin(), names.end(), s) == names.end()) names.push_back(std::move(s));
    }
    return names;
}

// Lists the printers and also updates the shared list, so it affects what getSalesPrinter and
// getKitchenPrinter return afterwards. If the listing throws, the shared list keeps its previous
// content.
PrinterDetection detectPrinters() {
    PrinterDetection result;
    try {
        const QStringList found = corvane::printing::rawPrinter().enumeratePrinters();
        std::vector<std::string> all;
        std::vector<std::string> unique;
        for (const QString& n : found) {
            if (n.isEmpty()) continue;
            std::string s = n.toStdString();
            all.push_back(s);
            if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(std::move(s));
        }
        PrinterConfigService::setAvailablePrinters(unique);
        // The placeholder goes only into the entries for display; the shared list was given the
        // real names, which may be none.
        result.entries = unique.empty() ? std::vector<std::string>{kNoPrinters} : unique;
        if (all.empty()) {
            corvane::log::console("⚠️ No se encontraron impresoras en el sistema");
        } else {
            std::string joined;
            // The log joins every name found, repeats included: "A", "A" and "B" are logged as "A,
            // A, B", while the entries hold "A" and "B".
            for (std::size_t i = 0; i < all.size(); ++i) joined += (i ? ", " : "") + all[i];
            corvane::log::console("🖨️ Impresoras detectadas: " + joined);
        }
    } catch (const std::exception& e) {
        corvane::log::console(std::string("❌ Error detectando impresoras: ") + e.what());
        result.entries = {std::string("Error detecting printers: ") + e.what()};
        result.failed = true;
    }
    return result;
}

// Gives the same kind of result as detectPrinters but does not touch the shared list, so looking
// for printers this way does not change where tickets go.
PrinterDetection findPrinters() {
    PrinterDetection result;
    try {
        const std::vector<std::string> names = listInstalledPrinters();
        result.entries = names.empty() ? std::vector<std::string>{kNoPrinters} : names;
    } catch (const std::exception& e) {
        corvane::log::console(std::string("❌ Error detectando impresoras: ") + e.what());
        result.entries = {std::string("Error detecting printers: ") + e.what()};
        result.failed = true;
    }
    return result;
}
