#pragma once
// "Factura Generada": the invoice of an order (its number, invoice id, UUID, total and state), with the
// download and e-mail actions that are not offered yet (they close the dialog and say so through
// `comingSoon`). Shown with viewkit::showDialog.

#include "features/orders/domain/entities/sale_order.h"

#include <QDialog>

#include <functional>

class InvoiceInfoDialog : public QDialog {
public:
    InvoiceInfoDialog(const SaleOrder& order, QWidget* parent, std::function<void(const QString&)> comingSoon);
};
