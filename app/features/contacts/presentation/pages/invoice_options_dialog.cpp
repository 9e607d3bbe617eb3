/*
 * Builds a modal form that shows who is invoiced and lets the user pick a payment form and a CFDI
 * use from two fixed lists. The codes travel as item data behind the visible labels, and the
 * callback receives codes, not texts. Cancelling closes the dialog without calling it.
 */
#include "features/contacts/presentation/pages/invoice_options_dialog.h"

#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "themes/app_style_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The contact is read during construction and no reference to it is kept; the callback is copied
// into the button's handler.
InvoiceOptionsDialog::InvoiceOptionsDialog(const Contact& contact, QWidget* parent,
                                           std::function<void(std::string paymentForm, std::string use)> onGenerate)
    : QDialog(parent) {
    setObjectName("InvoiceOptionsDialog");
    setWindowTitle("Opciones de Facturación");
    setMinimumWidth(520);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(10);
    auto* title = new QLabel("Opciones de Facturación");
    setLook(title, "invoiceTitle");
    col->addWidget(title);
    // The legal name is preferred, and a missing or empty one falls back to the everyday name.
    const std::string shown = contact.legalName && !contact.legalName->empty() ? *contact.legalName : contact.name;
    auto* client = new QLabel(q("Cliente: " + shown));
    client->setObjectName("invoiceOptionsClient");
    col->addWidget(client);
    auto* rfc = new QLabel(q("RFC: " + contact.taxId.value_or("")));
    rfc->setObjectName("invoiceOptionsTaxId");
    col->addWidget(rfc);

    col->addWidget(new QLabel("Forma de Pago:"));
    auto* forms = new QComboBox;
    forms->setObjectName("invoicePaymentForm");
    for (const auto& row : invoicePaymentForms()) forms->addItem(QString::fromUtf8(row.label), QString(row.code));
    // Selected by code, not by position, so reordering the list keeps the default. If the code
    // were removed, findData would give -1 and nothing would be selected.
    forms->setCurrentIndex(forms->findData("01"));
    col->addWidget(forms);
    col->addWidget(new QLabel("Uso del CFDI:"));
    auto* uses = new QComboBox;
    uses->setObjectName("invoiceUse");
    for (const auto& row : invoiceUses()) uses->addItem(QString::fromUtf8(row.label), QString(row.code));
    // Same rule as above: "G03" has to stay in the list of uses for a preselected entry.
    uses->setCurrentIndex(uses->findData("G03"));
    col->addWidget(uses);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Cancelar");
    cancel->setObjectName("invoiceOptionsCancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* generate = new QPushButton("Generar Factura");
    generate->setObjectName("invoiceOptionsGenerate");
    connect(generate, &QPushButton::clicked, this, [this, forms, uses, onGenerate] {
        // Both codes are copied out before the dialog closes, so the callback does not depend on
        // the combo boxes.
        const std::string form = forms->currentData().toString().toStdString();
        const std::string use = uses->currentData().toString().toStdString();
        accept();  // closed first: one request per dialog
        // An empty callback is allowed; the dialog then just closes.
        if (onGenerate) onGenerate(form, use);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(generate);
    col->addLayout(buttons);
}
