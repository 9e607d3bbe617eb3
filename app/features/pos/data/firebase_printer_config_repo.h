/*
 * Declares the document-database implementation of PrinterConfigRepo, with watchers that return a
 * listener registration and writers that are awaited. Both go through two private helpers that
 * build a branch's collection references. The database pointer is the only state, so nothing is
 * cached between calls.
 */
#pragma once
// PrinterConfigRepo over the document database: "branches/<branchId>/printers" and
// "branches/<branchId>/categoryPrinters".

#include "features/pos/domain/repos/printer_config_repo.h"

class FirebasePrinterConfigRepo : public PrinterConfigRepo {
public:
    FirebasePrinterConfigRepo();  // the default cloud app's database
    explicit FirebasePrinterConfigRepo(cloud::Firestore& db);

    cloud::ListenerRegistration watchPrintersByBranch(const std::string& branchId, PrintersListener onList,
                                                      ErrorListener onError) override;
    cloud::ListenerRegistration watchCategoryPrinters(const std::string& branchId, CategoryPrintersListener onMap,
                                                      ErrorListener onError) override;
    QCoro::Task<void> createPrinter(Printer printer) override;
    QCoro::Task<void> deletePrinter(std::string printerId, std::string branchId) override;
    QCoro::Task<void> setCategoryPrinter(CategoryPrinterConfig config) override;
    QCoro::Task<void> deleteCategoryPrinter(std::string categoryId, std::string branchId) override;

private:
    cloud::CollectionReference printers(const std::string& branchId) const;
    cloud::CollectionReference categoryPrinters(const std::string& branchId) const;

    // Not owned and never null: it is taken from the constructor's reference, so that database has
    // to outlive this object.
    cloud::Firestore* db_;
};
