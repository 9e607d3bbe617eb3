#pragma once
// The printer page's small forms (add a printer, confirm a removal, assign a printer to a category): a
// white dialog with the form's title over its rows, drawn by the page's rules. The page fills column()
// and shows it with viewkit::showDialog.

#include <QDialog>

class QVBoxLayout;

class PrinterFormDialog : public QDialog {
public:
    PrinterFormDialog(QWidget* page, const QString& objectName, const QString& title);

    // The form's rows go here, under the title.
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
};
