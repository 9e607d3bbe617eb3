/*
 * Gives every form the same look, width, margins and spacing and places the title as the column's
 * first row, so that rows added later through column() follow it.
 */
#include "features/settings/presentation/pages/printer_form_dialog.h"

#include "components/label.h"
#include "themes/app_style_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

PrinterFormDialog::PrinterFormDialog(QWidget* page, const QString& objectName, const QString& title)
    : QDialog(page), column_(new QVBoxLayout(this)) {
    setObjectName(objectName);
    setLook(this, "printerDialog");
    setMinimumWidth(460);
    setWindowTitle(title);
    column_->setContentsMargins(24, 20, 24, 20);
    column_->setSpacing(12);
    column_->addWidget(components::wrappedLabel(title, "dialogTitle"));
}
