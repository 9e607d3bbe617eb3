#pragma once
// Charging the cart from the sales screen: "Pagar" (counted cash, or the light payment modal for cash,
// card and transfer), the light-payment sale (a pending kitchen order, then its payment and the receipt),
// and "Enviar Orden" (an unpaid order for the kitchen).
//
// The work is not tied to the screen's life: once a sale is posted its payment is posted too, and the
// screen is only touched while it is still shown. One sale at a time on this terminal: while a sale,
// payment or kitchen order is being posted, further presses do nothing.
//
//   SalesScreenHooks hooks{...};                 // the screen's takeaway flag, customer and option editor
//   auto* checkout = new SalesCheckout(screen, hooks, screen);
//   connect(payButton, &QPushButton::clicked, checkout, [=] { checkout->pay(); });

// Qt first: moc cannot read the value headers before a Qt header.
#include "features/pos/presentation/payment/light_payment.h"
#include "features/sales/domain/entities/cash_breakdown.h"
#include "features/sales/domain/entities/sale.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

// What the checkout reads and resets on the sales screen.
struct SalesScreenHooks {
    std::function<bool()> isTakeaway;
    std::function<void(bool)> setTakeaway;
    std::function<std::optional<std::string>()> selectedContactId;
    std::function<void()> clearContact;
    std::function<void()> resetOptionEditor;
};

// The light payment's figures handed to the sale (from a LightPaymentResult).
struct LightSaleArgs {
    std::optional<std::string> cardType;  // "debit" / "credit"
    std::optional<double> change;
    std::optional<double> received;
    std::optional<double> receivedDollars;  // cash typed in dollars: how many
    bool isDriveThru = false;
    double total = 0;
    std::optional<std::string> notes;
    std::string paymentForm;
    std::string paymentMethod;
    std::optional<std::string> referenceNumber;
    std::optional<std::string> tableOrCustomerName;
    std::string saleType;

    static LightSaleArgs from(const LightPaymentResult& r, bool isDriveThru, std::optional<std::string> table,
                              std::optional<std::string> notes);
};

class SalesCheckout : public QObject {
    Q_OBJECT
public:
    SalesCheckout(QWidget* screen, SalesScreenHooks hooks, QObject* parent = nullptr);

    // "Pagar". Does nothing while another sale is being posted.
    QCoro::Task<void> pay();
    // "Enviar Orden". Does nothing while another sale is being posted.
    QCoro::Task<void> sendOrderToKitchen();
    // The light-payment sale; also used on its own by tests.
    QCoro::Task<void> handleCreateSale(LightSaleArgs args);

    // Whether a sale, payment or kitchen order of this terminal is being handled now.
    static bool isBusy();

signals:
    // The terminal began or ended handling a sale (told by every checkout, whichever started it).
    void busyChanged(bool busy);

private:
    // Runs `run` unless another sale is being handled; this terminal is busy until it ends.
    QCoro::Task<void> guarded(QCoro::Task<void> (SalesCheckout::*run)());
    QCoro::Task<void> payUnguarded();
    QCoro::Task<void> sendUnguarded();
    QCoro::Task<void> cashPath(bool isDriveThru, std::optional<std::string> table, std::optional<std::string> notes,
                               double charged);
    bool shown() const { return !screen_.isNull() && screen_->isVisible(); }
    // Whether the user has a warehouse to take the stock from; says so on the screen when not.
    bool hasActiveWarehouse() const;

    QPointer<QWidget> screen_;
    SalesScreenHooks hooks_;
};
