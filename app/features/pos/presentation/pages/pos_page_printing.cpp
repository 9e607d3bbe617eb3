// The printing side of the terminal shell: the branch's printer configuration, the chosen printers and the
// automatic printing of the day's new orders join here.

#include "features/pos/presentation/pages/pos_page.h"

void PosPage::startPrinting(const std::string& branchId) { (void)branchId; }

void PosPage::onOrderStateChanged(const OrdersStates& state) { (void)state; }
