#pragma once
// "Configuración del POS": the terminal's settings. The signed-in cashier's warehouse and registers (in
// memory until sign-out), the register's three sale flags (written to its document), the barcode scanner
// switch and the printers for sales tickets and kitchen orders (local preferences, one save action), test
// pages, the way to the category printer page, the program's version, a raw view of the profile reply,
// "Volver al Inicio" and "Cerrar Sesión", and a back control in the title bar wherever the page holding the
// screen can be closed (back to the dashboard). Every opening starts afresh: printers detected again, stored
// choices reloaded, print switches on.
//
// The page holds the printer choice and runs the flows (detection, loading, saving, test pages, sign-out);
// each card is a widget of its own (features/settings/presentation/widgets) that shows what it is given and
// hands its taps back.

#include <QStringList>
#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>

class QAbstractButton;
class QBoxLayout;
class PrinterCard;
class PrintOptionsCard;
class RegisterCard;
class SystemCard;
namespace viewkit {
class Navigator;
}

class SettingsPos : public QWidget {
public:
    explicit SettingsPos(std::function<void()> onReturnToHome, QWidget* parent = nullptr);

    // What the screen holds (tests read it).
    const QString& chosenSalesPrinter() const { return sales_; }
    const QString& chosenKitchenPrinter() const { return kitchen_; }
    const QStringList& printerEntries() const { return entries_; }
    bool settingsLoaded() const { return loaded_; }
    bool scannerEnabled() const { return scanner_; }

    QCoro::Task<void> saveSettings();
    QCoro::Task<void> testPrinter(QString printerName, QString label);
    QCoro::Task<void> showRawProfile();
    QCoro::Task<void> confirmLogout();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The navigator whose top page holds this screen, when that page can be closed.
    viewkit::Navigator* holdingNavigator() const;
    void loadAppVersion();
    QCoro::Task<void> initializeSettings();
    void detectPrinters();
    QCoro::Task<void> loadSettings();
    QCoro::Task<void> logout();
    void choosePrinter(bool sales, const QString& printer);
    // Whether a chosen printer differs from the stored one (and so is marked as not saved).
    bool unsaved(const QString& chosen, const QString& stored) const;
    void refreshPrinterCard();
    void refreshSystemCard();

    std::function<void()> onReturnToHome_;
    QString sales_, kitchen_;
    QString storedSales_, storedKitchen_;  // what the preferences hold ("" for none)
    QStringList entries_;
    bool detecting_ = false;
    bool loaded_ = false;
    bool scanner_ = false;
    QString version_ = QStringLiteral("...");

    QAbstractButton* back_ = nullptr;
    QWidget* saveButton_ = nullptr;
    QBoxLayout* topRow_ = nullptr;
    RegisterCard* registerCard_ = nullptr;
    PrinterCard* printerCard_ = nullptr;
    PrintOptionsCard* printOptions_ = nullptr;
    SystemCard* systemCard_ = nullptr;
};
