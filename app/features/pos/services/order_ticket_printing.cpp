// The entry points that print an order document: the kitchen ticket and the invoice ticket.
#include "features/orders/domain/entities/sale_order.h"
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/kitchen_ticket.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/ticket_printing.h"

// The printer is looked up only after the ticket's bytes are ready, so a selection changed during
// generation still applies. An exception from either step reaches the caller.
QCoro::Task<void> printKitchenTicket(SaleOrder order, bool isDriveThru, bool isTakeaway) {
    const QByteArray bytes = co_await printing::generateKitchenOrderTicket(std::move(order), isDriveThru, isTakeaway);
    co_await printUsbTicketWindows(bytes, PrinterConfigService::getKitchenPrinter());
}

// The arguments are taken by value because the coroutine may outlive the caller's own variables;
// they are then moved into the generator. The result goes to the sales printer, while the kitchen
// ticket goes to the kitchen one.
QCoro::Task<void> printInvoiceTicket(SaleOrder order, cloud::Map data, std::optional<std::string> branchLocation,
                                     std::optional<std::string> branchName, std::optional<std::string> cashierName,
                                     bool isDriveThru, bool isTakeaway, std::optional<std::string> logoUrl) {
    const QByteArray bytes = co_await printing::generateInvoiceTicket(
        std::move(order), std::move(data), std::move(branchLocation), std::move(branchName), std::move(cashierName),
        isDriveThru, isTakeaway, std::move(logoUrl));
    co_await printUsbTicketWindows(bytes, PrinterConfigService::getSalesPrinter());
}
