#pragma once
// A branch's printer (a Windows printer name with a display name) and the printer a product category's
// kitchen lines go to. Kept under "branches/<branchId>/printers/<id>" and
// "branches/<branchId>/categoryPrinters/<categoryId>".

#include "cloud/value.h"
#include "common/date_time.h"

#include <string>

struct Printer {
    std::string id;           // new printers: the current time in milliseconds, as decimal text
    std::string name;         // the Windows printer name that receives the raw jobs
    std::string displayName;  // shown to users
    std::string orgId;
    std::string branchId;
    bool isActive = true;
    corvane::DateTime createdAt;
    corvane::DateTime lastUpdated;

    // Texts: missing or null give "", another kind fails. isActive: missing or null give true, otherwise a
    // boolean. Times: missing or null give now, otherwise ISO-8601 text (a cloud timestamp fails).
    static Printer fromJson(const cloud::Map& json);
    // "id", "name", "displayName", "orgId", "branchId", "isActive", "createdAt", "lastUpdated" (ISO text).
    cloud::Map toJson() const;

    bool operator==(const Printer&) const = default;
};

struct CategoryPrinterConfig {
    std::string categoryId;
    std::string printerId;    // routing uses only this
    std::string printerName;  // copies of the printer's names when it was assigned
    std::string printerDisplayName;
    std::string orgId;
    std::string branchId;
    corvane::DateTime lastUpdated;

    static CategoryPrinterConfig fromJson(const cloud::Map& json);
    // "categoryId", "printerId", "printerName", "printerDisplayName", "orgId", "branchId", "lastUpdated".
    cloud::Map toJson() const;

    bool operator==(const CategoryPrinterConfig&) const = default;
};
