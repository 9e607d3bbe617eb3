#pragma once
// Charging the cart from the sales screen: "Pagar" (counted cash, or the light payment modal for cash,
// card and transfer) and "Enviar Orden" (an unpaid order for the kitchen). This is the screen's side: the
// checks, the dialogs and what the cashier is told. The operations are the terminal's CheckoutFlow (one in
// the scope), which builds the sale from the cart, posts it, pays it and prints its receipt.
//
// One sale at a time on this terminal: while a sale, payment or kitchen order is being prepared or posted,
// further presses do nothing. An operation whose answer was lost is kept by the flow: the next "Pagar" or
// "Enviar Orden" first sends that same operation again, and the cashier is told how it went.
//
//   SalesScreenHooks hooks{...};                 // the screen's takeaway flag, customer and option editor
//   auto* checkout = new SalesCheckout(screen, hooks, screen);
//   connect(payButton, &QPushButton::clicked, checkout, [=] { checkout->pay(); });

// Qt first: moc cannot read the value headers before a Qt header.
#include "features/pos/services/checkout_flow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

// What the checkout reads and resets on the sales screen.
struct SalesScreenHooks {
    std::function<bool()> takeaway;
    std::function<void(bool)> setTakeaway;
    // After a sale while the user's register is not known: the screen sets the register's takeaway
    // default once the register has loaded (until then the flag keeps its value).
    std::function<void()> takeawayDefaultWhenKnown;
    std::function<std::optional<std::string>()> selectedContactId;
    std::function<void()> clearContact;
    std::function<void()> resetOptionEditor;
};

class SalesCheckout : public QObject {
    Q_OBJECT
public:
    SalesCheckout(QWidget* screen, SalesScreenHooks hooks, QObject* parent = nullptr);

    // "Pagar". Does nothing while another sale is being handled.
    QCoro::Task<void> pay();
    // "Enviar Orden". Does nothing while another sale is being handled.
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
    // Sends the operation an earlier press left unconfirmed; true when there was one to send.
    QCoro::Task<bool> resumePending();
    // Tells the cashier how an operation went and resets the screen after a recorded one.
    QCoro::Task<void> report(CheckoutOutcome outcome);
    bool shown() const { return !screen_.isNull() && screen_->isVisible(); }
    // Whether the user has a warehouse to take the stock from; says so on the screen when not.
    bool hasActiveWarehouse() const;
    SaleChoices choices(bool withCustomer) const;
    CheckoutFlow& flow() const;

    QPointer<QWidget> screen_;
    SalesScreenHooks hooks_;
};
