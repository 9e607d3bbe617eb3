#pragma once
// "Configuración de Impresoras por Categoría": the branch's kitchen printers (add, delete) and which
// printer prints each product category's kitchen lines (assign, change, remove). Pushed from the settings
// page; everything it shows comes live from PrinterConfigCubit and CategoryCubit. The writes are not
// awaited: dialogs close and notices show at once; a failed write shows as the configuration's error.

#include <QStringList>
#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

struct Category;
struct Printer;

class PrinterCategoryConfigPage : public QWidget {
public:
    explicit PrinterCategoryConfigPage(QWidget* parent = nullptr);

    // The printers of this computer found when the page opened (what the add dialog offers).
    const QStringList& foundPrinters() const { return found_; }

    // The dialogs (the buttons of the page call them; tests too).
    QCoro::Task<void> showAddPrinterDialog();
    QCoro::Task<void> showAssignCategoryDialog(Category category);
    QCoro::Task<void> confirmDeletePrinter(Printer printer);

private:
    void detectPrinters();
    QWidget* buildSectionCard(const QString& title, QWidget* body, const QString& objectName);
    QWidget* buildPrintersBody();
    QWidget* buildCategoriesBody();

    QStringList found_;
};
