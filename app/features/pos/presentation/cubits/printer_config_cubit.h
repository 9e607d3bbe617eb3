#pragma once
// The branch's printers and category routing, kept live from two subscriptions. Every loaded state is
// built from the last printer list and the last routing map received; a refusal to read them counts as
// loaded with what was received (printing falls back to the kitchen printer), any other stream error is
// PrinterConfigError until the next good event. Writes never fail towards the caller, and always end in
// a state the live streams or the failure decide: never left "uploading" after a write.

#include "features/pos/domain/repos/printer_config_repo.h"
#include "features/pos/presentation/cubits/printer_config_states.h"
#include "viewkit/cubit.h"

#include <memory>

class PrinterConfigCubit : public viewkit::Cubit<PrinterConfigState> {
public:
    // The repository is shared and outlives the state holder.
    explicit PrinterConfigCubit(PrinterConfigRepo& repo, QObject* parent = nullptr);
    ~PrinterConfigCubit() override;

    // (Re)starts both live subscriptions for the branch.
    void watchPrinterConfig(const std::string& branchId);

    QCoro::Task<void> createPrinter(Printer printer);
    QCoro::Task<void> deletePrinter(std::string printerId, std::string branchId);
    QCoro::Task<void> setCategoryPrinter(CategoryPrinterConfig config);
    QCoro::Task<void> deleteCategoryPrinter(std::string categoryId, std::string branchId);

    void close() override;

private:
    void publishLoaded();
    void onStreamError(const std::string& label, const std::exception& error);

    PrinterConfigRepo& repo_;
    cloud::ListenerRegistration printersSub_;
    cloud::ListenerRegistration categoriesSub_;
    std::vector<Printer> printers_;
    std::map<std::string, CategoryPrinterConfig> categoryPrinters_;
};
