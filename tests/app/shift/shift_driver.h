#pragma once
// A cashier's hands on one terminal: the root view as the program builds it, driven offscreen through its
// real widgets, found by objectName, tapped where a finger would tap them (a hidden or disabled control
// cannot be tapped, and that is reported). Each step waits for the screen it leads to and returns false,
// with the reason in error(), when that screen does not come.
//
//   ShiftDriver d(cloud->auth(), cloud->firestore());
//   ASSERT_TRUE(d.signIn("cajero@corvane.test", password)) << d.error();
//   d.grab("sign_in");                           // -> $CORVANE_SCREENS_DIR/shift_01_sign_in.png
//   ASSERT_TRUE(d.openTerminal()) << d.error();
//
// Steps do not check figures: the test does, against sums of its own.

#include "features/orders/presentation/pages/orders_view_rules.h"
#include "support/keys.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class HomePosPage;
class MyApp;
class OrderCard;
class OrdersPosPage;
class PosMenuPage;
class PosPage;
class QDialog;
class QWidget;
class RegisterDetailsWidget;

namespace cloud {
class Auth;
class Firestore;
}  // namespace cloud

namespace shift {

// Counts of bills and coins by the key the count dialogs use: "1000" ... "1" for pesos, "dollar1".
using Counts = std::map<QString, int>;

class ShiftDriver {
public:
    struct Options {
        QString grabPrefix = QStringLiteral("shift");  // grabs are <prefix>_<nn>_<what>.png
        QSize size = QSize(1280, 720);
        std::chrono::milliseconds timeout = std::chrono::seconds(20);  // for each wait of a step
        // The clock the cashier's keys and the scanner's are pressed on (the program's clock): the test's
        // own, or (none) one the driver runs itself.
        testsupport::KeyClock* clock = nullptr;
    };

    ShiftDriver(cloud::Auth& auth, cloud::Firestore& db, Options options);
    ShiftDriver(cloud::Auth& auth, cloud::Firestore& db);
    ~ShiftDriver();

    MyApp& app();
    const QString& error() const { return error_; }
    // Every notice (snack bar) shown so far, in order; waitNotice() waits for one with that text.
    const QStringList& notices() const { return notices_; }
    bool waitNotice(const QString& text);
    // Saves the whole window as <prefix>_<nn>_<what>.png, numbering the grabs in order; returns its name.
    QString grab(const QString& what);
    // A dialog of the given objectName while it is open, else nullptr.
    QDialog* dialog(const QString& objectName) const;
    // Grabs an open dialog the way it shows over its screen.
    QString grabDialog(const QString& objectName, const QString& what);

    // ---- sign-in, dashboard, terminal shell ----------------------------------------------------------
    bool signIn(const QString& email, const QString& password);  // types into the sign-in page
    bool openTerminal();                                         // the dashboard's "POS" card
    bool selectEntry(const QString& entry);                      // "Inicio", "Menu", "Ordenes", "Ajustes"
    PosPage* terminal() const;
    HomePosPage* salesScreen() const;
    bool refreshData();  // "Actualizar datos" on the sales screen

    // ---- sales screen ----------------------------------------------------------------------------------
    bool chooseCategory(const std::string& categoryId);
    bool tapProduct(const std::string& productId);
    bool tapChip(const QString& chipObjectName);  // "OptionChip_<id>", "NestedChip_<id>_<nested id>"
    bool addToCart();                             // "Agregar al carrito"
    bool gridOffers(const std::string& productId) const;
    // "Pagar" with counted cash: the received count, then (when there is change) the change count. Returns
    // the new order's id.
    std::optional<std::string> payCounted(const Counts& received, const Counts& change);
    // "Pagar" through the light payment: by card ("debit" / "credit").
    std::optional<std::string> payByCard(const QString& cardType);
    // "Enviar Orden" with a reference typed as prefix chip ("M", "A", ...) and digits.
    std::optional<std::string> sendToKitchen(const QString& prefix, const QString& digits);
    // The codes read by the barcode scanner into the scanner panel's field, `gap` apart on the clock; each
    // must reach the cart as a unit of its product.
    bool scanCodes(const QStringList& codes, std::chrono::milliseconds gap);

    // ---- register panel ----------------------------------------------------------------------------------
    RegisterDetailsWidget* openRegisterPanel();  // "Caja"
    bool openRegister(const QString& keys);      // the opening cash typed on the pad, "Abrir Caja"
    bool transferToHub(const QString& keys);     // "Transferir" to the first hub, the amount typed
    bool countAndClose(const Counts& counted);   // "Arqueo y cierre", the count, confirmed
    bool leaveRegisterPanel();                   // back to the terminal

    // ---- orders view -------------------------------------------------------------------------------------
    OrdersPosPage* ordersView() const;
    OrderCard* card(const std::string& orderId) const;
    bool waitCard(const std::string& orderId, std::optional<ordersview::Column> column);
    bool finishOrder(const std::string& orderId);  // "Finalizar orden" (no change owed)
    bool payOrderCounted(const std::string& orderId, const Counts& received, const Counts& change);
    bool cancelOrder(const std::string& orderId, int reasonChip);  // the reason's chip, 0-based
    bool requestInvoice(const std::string& orderId, const QString& contactName);

    // ---- menu page, settings --------------------------------------------------------------------------
    bool switchProductOff(const std::string& productId);
    // In "Ajustes": the printer for sales tickets and the one for kitchen orders, each chosen from its
    // drop-down; both shown as not saved until 💾 stores them.
    bool savePrinters(const QString& sales, const QString& kitchen);
    bool printTestTickets();  // "Probar Tickets de Venta", then "Probar Órdenes de Cocina"
    bool signOut();           // "Cerrar sesión" in "Ajustes"

private:
    bool fail(const QString& why);
    bool wait(const std::function<bool()>& done);
    template <typename T = QWidget>
    T* visible(QWidget* in, const QString& name) const;
    bool tap(QWidget* w, const QString& what);
    bool tapIn(QWidget* in, const QString& name);
    bool tapTab(QWidget* tabs, int index);
    bool tapCardButton(const std::string& orderId, const QString& name);
    // Each count typed into its row's field and Enter pressed; the name holds "%1" for the row's key.
    bool typeCounts(QWidget* in, const Counts& counts, const QString& fieldName);
    // A code scanned (its keys, then Enter) while `dialog` is open: false when that changed anything.
    bool scanWhileOpen(QDialog* dialog, const QString& code);
    // The "+" of each count row tapped as often as the count; the names hold "%1" for the row's key.
    bool tapCounts(QWidget* in, const Counts& counts, const QString& fieldName, const QString& plusName);
    bool tapKeys(QWidget* pad, const QString& keys);
    // Opens the drop-down with a tap and taps its entry `text`.
    bool chooseFrom(QWidget* combo, const QString& text);
    QDialog* waitDialog(const QString& objectName);
    std::set<std::string> knownOrderIds() const;
    std::optional<std::string> newOrder(const std::set<std::string>& before);
    bool checkoutIdle();

    Options options_;
    std::unique_ptr<testsupport::KeyClock> ownClock_;
    testsupport::KeyClock* clock_ = nullptr;
    cloud::Firestore* db_ = nullptr;
    std::unique_ptr<MyApp> app_;
    QString error_;
    QStringList notices_;
    int grabs_ = 0;
};

template <typename T>
T* ShiftDriver::visible(QWidget* in, const QString& name) const {
    if (!in) return nullptr;
    for (T* w : in->findChildren<T*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

}  // namespace shift
