#pragma once
// "Configuración del POS": the terminal's settings. The signed-in cashier's warehouse and registers (in
// memory until sign-out), the register's three sale flags (written to its document), the barcode scanner
// switch and the printers for sales tickets and kitchen orders (local preferences, one save action), test
// pages, the way to the category printer page, the program's version, a raw view of the profile reply,
// "Volver al Inicio" and "Cerrar Sesión", and a back control in the title bar wherever the page holding the
// screen can be closed (back to the dashboard). Every opening starts afresh: printers detected again, stored
// choices reloaded, print switches on.

#include <QStringList>
#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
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
    void refreshPrinterCard();
    void refreshSystemCard();

    QWidget* buildOperationalParametersCard();
    QWidget* buildCardPaymentsCard();
    QWidget* buildRegisterCard();
    QWidget* buildPrinterCard();
    QWidget* buildPrintOptionsCard();
    QWidget* buildSystemCard();
    // A button with the page's look `kind` and the objectName `name`.
    static QPushButton* makeButton(const QString& text, const char* kind, const QString& name);
    QWidget* buildTile(const QString& title, const QString& line, const QString& objectName, const QString& symbol);

    std::function<void()> onReturnToHome_;
    QString sales_, kitchen_;
    QStringList entries_;
    bool detecting_ = false;
    bool loaded_ = false;
    bool autoPrint_ = true, kitchenTicket_ = true, customerTicket_ = true;
    bool scanner_ = false;
    QString version_ = QStringLiteral("...");

    QAbstractButton* back_ = nullptr;
    QBoxLayout* topRow_ = nullptr;
    QWidget* printerBody_ = nullptr;
    QWidget* systemBody_ = nullptr;
    QCheckBox* scannerSwitch_ = nullptr;
};
