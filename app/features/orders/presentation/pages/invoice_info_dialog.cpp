/*
 * Builds the whole dialog in its constructor: a title row, a grid of label and value pairs filled
 * by a local helper, and a row of buttons. The order is read only at that time, so later changes
 * to it do not show. The buttons all end in reject(), so the dialog's result does not tell which
 * one was pressed.
 */
#include "features/orders/presentation/pages/invoice_info_dialog.h"

#include "common/form_palette.h"
#include "common/money.h"
#include "components/line_icons.h"
#include "features/orders/presentation/pages/orders_view_rules.h"
#include "themes/app_style_sheet.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

InvoiceInfoDialog::InvoiceInfoDialog(const SaleOrder& order, QWidget* parent,
                                     std::function<void(const QString&)> comingSoon)
    : QDialog(parent) {
    setObjectName("InvoiceInfoDialog");
    setWindowTitle("Factura Generada");
    setMinimumWidth(460);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(linePixmap(LineIcon::Receipt, 28, formpalette::kPurple800));
    titleRow->addWidget(icon);
    auto* title = new QLabel("Factura Generada");
    title->setObjectName("invoiceInfoTitle");
    titleRow->addWidget(title);
    titleRow->addStretch();
    col->addLayout(titleRow);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 80);
    grid->setColumnStretch(1, 1);
    col->addLayout(grid);
    int nextRow = 0;
    // Appends one pair and moves nextRow on, so the order of the calls below is the order on
    // screen and a skipped call leaves no gap: without a UUID the total lands in row 2 instead of
    // row 3.
    auto _buildInfoRow = [&](const QString& label, const QString& value) {
        const int row = nextRow++;
        auto* l = new QLabel(label);
        setLook(l, "invoiceInfoLabel");
        auto* v = new QLabel(value);
        v->setObjectName("invoiceInfoValue");
        v->setFont(mono);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setWordWrap(true);
        grid->addWidget(l, row, 0, Qt::AlignTop);
        grid->addWidget(v, row, 1);
    };
    _buildInfoRow("Orden:", q(ordersview::orderNumberText(order)));
    // A missing invoice id or state still gets its row, reading N/A, whereas a missing UUID drops
    // the row altogether.
    _buildInfoRow("ID Factura:", q(order.invoiceId.value_or("N/A")));
    if (order.invoiceUuid) _buildInfoRow("UUID:", q(*order.invoiceUuid));
    _buildInfoRow("Total:", q(corvane::money::formatPesos(order.total)));
    _buildInfoRow("Estado:", q(order.invoiceStatus.value_or("N/A")));

    col->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    // Both invoice actions depend on the invoice id; without one the dialog offers only the close
    // button.
    if (order.invoiceId) {
        auto* pdf = new QPushButton("Descargar PDF");
        pdf->setObjectName("downloadInvoicePdfButton");
        // The callback is captured by copy because the constructor's parameter is gone by the time
        // of a click. The dialog closes first and the message follows; with an empty callback it
        // just closes.
        connect(pdf, &QPushButton::clicked, this, [this, comingSoon] {
            reject();
            if (comingSoon) comingSoon("Descarga de PDF próximamente");
        });
        auto* mail = new QPushButton("Enviar por Email");
        mail->setObjectName("sendInvoiceEmailButton");
        connect(mail, &QPushButton::clicked, this, [this, comingSoon] {
            reject();
            if (comingSoon) comingSoon("Envío por email próximamente");
        });
        buttons->addWidget(pdf);
        buttons->addWidget(mail);
    }
    auto* close = new QPushButton("Cerrar");
    close->setObjectName("closeInvoiceInfoButton");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    col->addLayout(buttons);
}
