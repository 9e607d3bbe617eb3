/*
 * Turns printers and category assignments into document maps and back. Reading is strict field by
 * field, so one value of the wrong kind fails the whole record, and the repository's watchers pass
 * that failure to their error listener. Times are written as ISO text because that is the form
 * isoTimeOrNow accepts.
 */
#include "features/pos/domain/entities/printer.h"

#include "common/entity_json.h"

using namespace entityjson;

namespace {

// Missing or null: now; otherwise ISO-8601 text (a cloud timestamp or another kind fails the read).
corvane::DateTime isoTimeOrNow(const cloud::Map& m, std::string_view key) {
    const cloud::Value& v = m.get(key);
    if (v.isNull()) return corvane::DateTime::now();
    if (!v.isString()) throw cloud::TypeError(std::string(key) + " is not ISO-8601 text");
    return corvane::parseIsoDateTimeOrThrow(v.asString());
}

}  // namespace

Printer Printer::fromJson(const cloud::Map& json) {
    Printer p;
    p.id = strictOptText(json, "id").value_or("");
    p.name = strictOptText(json, "name").value_or("");
    p.displayName = strictOptText(json, "displayName").value_or("");
    p.orgId = strictOptText(json, "orgId").value_or("");
    p.branchId = strictOptText(json, "branchId").value_or("");
    p.isActive = strictFlag(json, "isActive", true);
    // Each missing time reads the clock on its own, so the two may differ slightly, and reading
    // the same document twice can give printers that compare unequal.
    p.createdAt = isoTimeOrNow(json, "createdAt");
    p.lastUpdated = isoTimeOrNow(json, "lastUpdated");
    return p;
}

cloud::Map Printer::toJson() const {
    cloud::Map m;
    m.set("id", id);
    m.set("name", name);
    m.set("displayName", displayName);
    m.set("orgId", orgId);
    m.set("branchId", branchId);
    m.set("isActive", isActive);
    m.set("createdAt", corvane::toIsoString(createdAt));
    m.set("lastUpdated", corvane::toIsoString(lastUpdated));
    return m;
}

CategoryPrinterConfig CategoryPrinterConfig::fromJson(const cloud::Map& json) {
    CategoryPrinterConfig c;
    c.categoryId = strictOptText(json, "categoryId").value_or("");
    c.printerId = strictOptText(json, "printerId").value_or("");
    c.printerName = strictOptText(json, "printerName").value_or("");
    c.printerDisplayName = strictOptText(json, "printerDisplayName").value_or("");
    c.orgId = strictOptText(json, "orgId").value_or("");
    c.branchId = strictOptText(json, "branchId").value_or("");
    c.lastUpdated = isoTimeOrNow(json, "lastUpdated");
    return c;
}

cloud::Map CategoryPrinterConfig::toJson() const {
    cloud::Map m;
    m.set("categoryId", categoryId);
    m.set("printerId", printerId);
    // These names are stored copies. Writing the printer again through createPrinter touches only
    // the printer's document, so they keep their old text until the category is assigned again.
    m.set("printerName", printerName);
    m.set("printerDisplayName", printerDisplayName);
    m.set("orgId", orgId);
    m.set("branchId", branchId);
    m.set("lastUpdated", corvane::toIsoString(lastUpdated));
    return m;
}
