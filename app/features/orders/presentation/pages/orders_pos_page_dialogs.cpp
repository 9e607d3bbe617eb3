// The orders view's use of the neighbouring screens: the payment dialogs, the contact picker and the
// invoice request page.
#include "features/orders/presentation/pages/orders_pos_page.h"

#include "platform/log.h"

QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureCountedCash(double, double) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<ordersview::PaymentCapture>> OrdersPosPage::captureLightPayment(SaleOrder, double, double) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<CashBreakdown>> OrdersPosPage::captureChange(double) { co_return std::nullopt; }

QCoro::Task<void> OrdersPosPage::_assignClient(SaleOrder) { co_return; }

QCoro::Task<void> OrdersPosPage::_showInvoiceOptions(SaleOrder) { co_return; }
