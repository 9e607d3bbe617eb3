#pragma once
// States of the branch's printer configuration.

#include "features/pos/domain/entities/printer.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

struct PrinterConfigInitial {};
struct PrinterConfigLoading {};
struct PrinterConfigLoaded {
    std::vector<Printer> printers;                                  // the branch's active printers by display name
    std::map<std::string, CategoryPrinterConfig> categoryPrinters;  // by category id
};
struct PrinterConfigError {};      // the failure's text is not kept
struct PrinterConfigUploading {};  // a printer is being created or deleted

using PrinterConfigState = std::variant<PrinterConfigInitial, PrinterConfigLoading, PrinterConfigLoaded,
                                        PrinterConfigError, PrinterConfigUploading>;
