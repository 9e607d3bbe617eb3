#pragma once
// "Opciones de Facturación": the customer's name and RFC, the payment form and the CFDI use to invoice
// with; "Generar Factura" closes the dialog and hands both codes to `onGenerate` (one request per dialog).
// Shown with viewkit::showDialog.

#include "features/contacts/domain/entities/contact.h"

#include <QDialog>

#include <functional>
#include <string>

class InvoiceOptionsDialog : public QDialog {
public:
    InvoiceOptionsDialog(const Contact& contact, QWidget* parent,
                         std::function<void(std::string paymentForm, std::string use)> onGenerate);
};
