/*
 * Shows a warning about an unprinted ticket at most once per order, remembering the orders told
 * for as long as the process runs.
 */
#include "features/pos/presentation/widgets/printer_notice.h"

#include "viewkit/snack_bar.h"

#include <set>

bool tellTicketNotPrinted(QWidget* where, const std::string& orderId, std::optional<std::int64_t> orderNumber) {
    static std::set<std::string> told;  // the orders of this run already told
    // The order of the tests matters: a call without a widget or an id returns before insert(), so
    // it does not use up the order's single notice.
    if (!where || orderId.empty() || !told.insert(orderId).second) return false;
    const QString order = orderNumber ? QStringLiteral("La orden #%1").arg(*orderNumber) : QStringLiteral("Una orden");
    viewkit::showSnackBar(where, {.message = "🖨️ " + order +
                                             " no se imprimió: no hay impresora configurada. Elige las impresoras "
                                             "en Ajustes.",
                                  .kind = viewkit::Notice::Warning,
                                  .duration = std::chrono::seconds(8),
                                  .objectName = "TicketNotPrintedNotice"});
    return true;
}
