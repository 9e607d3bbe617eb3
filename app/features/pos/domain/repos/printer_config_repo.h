#pragma once
// The branch's printers and category routing, live, and their writes.

#include "cloud/firestore.h"
#include "features/pos/domain/entities/printer.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

class PrinterConfigRepo {
public:
    using PrintersListener = std::function<void(std::vector<Printer>)>;
    using CategoryPrintersListener = std::function<void(std::map<std::string, CategoryPrinterConfig>)>;
    // The failure as raised (a cloud::Exception for a refused or failing query, a reading error for a
    // document that cannot be read), so that listeners can tell a refusal from other errors.
    using ErrorListener = std::function<void(const std::exception& error)>;

    virtual ~PrinterConfigRepo() = default;

    // The branch's active printers ordered by display name, one list per snapshot; a snapshot with a
    // document that cannot be read is an error (the next readable one brings a list again).
    virtual cloud::ListenerRegistration watchPrintersByBranch(const std::string& branchId, PrintersListener onList,
                                                              ErrorListener onError) = 0;
    // The branch's category routing keyed by each record's own categoryId (a later record with the same
    // categoryId replaces an earlier one).
    virtual cloud::ListenerRegistration watchCategoryPrinters(const std::string& branchId,
                                                              CategoryPrintersListener onMap,
                                                              ErrorListener onError) = 0;
    virtual QCoro::Task<void> createPrinter(Printer printer) = 0;
    // Deletes "branches/<branchId>/printers/<printerId>"; deleting a printer that does not exist is no error.
    // The assignments that point to it stay.
    virtual QCoro::Task<void> deletePrinter(std::string printerId, std::string branchId) = 0;
    virtual QCoro::Task<void> setCategoryPrinter(CategoryPrinterConfig config) = 0;
    virtual QCoro::Task<void> deleteCategoryPrinter(std::string categoryId, std::string branchId) = 0;
};
