#pragma once
// The cart's operations, without widgets: the sale paid in counted cash, the light-payment sale (an order
// for the kitchen, then its payment and the customer receipt) and the order sent to the kitchen. The sales
// screen's checkout (SalesCheckout) asks the questions (order details, counts, the light payment) and tells
// the cashier how it went; this flow builds the sale from the cart, posts it, pays it, finds its number and
// prints the receipt.
//
//   CheckoutFlow& flow = scope.get<CheckoutFlow>();
//   CheckoutOutcome o = co_await flow.sellCounted(choices, charged, received, changeCount, isDriveThru);
//   if (o.kind == CheckoutOutcome::Kind::unconfirmed) ...   // the next press sends the same sale again
//
// An operation keeps its keys (the sale's id and body, the payment's idempotency key) until its outcome is
// known. When the answer is lost (the server went away after it committed, or did not answer in time) the
// operation stays pending: the cashier's next "Pagar" or "Enviar Orden" sends that same operation again
// (resume), and the server, which recognises a repeated sale by its id and a repeated payment by its key,
// answers as it did the first time, so nothing is recorded twice. A recorded operation takes out of the
// cart only the lines it sent: what the cashier added meanwhile stays.

#include "features/pos/presentation/cubits/cart_states.h"
#include "features/pos/presentation/payment/light_payment.h"
#include "features/pos/services/terminal_context.h"
#include "features/sales/domain/entities/cash_breakdown.h"
#include "features/sales/domain/entities/function_requests.h"
#include "features/sales/domain/entities/sale.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class CartCubit;
class OrdersRepo;
class SalesCubit;

// What the sales screen adds to a sale built from the cart.
struct SaleChoices {
    bool takeaway = false;
    std::optional<std::string> clientId;             // the chosen customer
    std::optional<std::string> tableOrCustomerName;  // the order details' answer, when asked
    std::optional<std::string> notes;
};

// Counted cash at the checkout, valued once by the cash rule (features/sales/domain/cash_rule.h): what the
// customer is credited for the count, the change it is owed, and how the change is settled (handed back now
// with its count, or owed until a drive-thru order is finished).
struct CashValuation {
    double received = 0;
    double change = 0;
    double changeGiven = 0;
    double changeOwed = 0;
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

struct CheckoutOutcome {
    enum class Operation { countedSale, lightSale, kitchenOrder };
    enum class Kind {
        recorded,            // the sale or order is recorded (a light sale also paid)
        refused,             // the function refused it: nothing recorded (message)
        notSent,             // no server could be reached: nothing recorded
        unconfirmed,         // sent, no answer: kept, the next press sends it again
        paymentRefused,      // light sale: the order is recorded, its payment was refused (it stays pending)
        paymentUnconfirmed,  // light sale: the order is recorded, its payment got no answer: kept
        busy,                // another operation was in hand: nothing done
    };
    Kind kind = Kind::busy;
    Operation operation = Operation::countedSale;
    bool resumed = false;                  // the kept operation, sent again
    std::string message;                   // the function's message, for a refusal
    std::optional<std::string> reference;  // the order details' table or customer
    std::string orderId;
    std::optional<std::int64_t> orderNumber;
    std::optional<std::string> printFailure;  // the receipt was not printed (light sale)
    bool printerMissing = false;              // ... because no receipt printer is set
};

class CheckoutFlow : public QObject {
    Q_OBJECT
public:
    struct Sources {
        SalesCubit* sales = nullptr;
        CartCubit* cart = nullptr;
        OrdersRepo* orders = nullptr;
        std::function<TerminalContext()> context;  // read when a sale is built and when its receipt prints
    };

    explicit CheckoutFlow(Sources sources, QObject* parent = nullptr);
    ~CheckoutFlow() override;

    // What counted cash comes to against `charged` (pesos, the amount the sale charges): the count at the
    // dollar price, the change, and how the change is settled.
    static CashValuation valueCountedCash(const CashBreakdown& received, double charged,
                                          std::optional<double> dollarPrice, bool isDriveThru);

    // Whether an operation is being posted now.
    bool busy() const { return busy_; }
    // The operation that went out and whose outcome is not known yet; none when there is none.
    std::optional<CheckoutOutcome::Operation> pendingOperation() const;
    // Whether the cart still holds any line the pending operation sent: a cart without any gives the
    // operation up (the cashier took its lines away).
    bool pendingStillWanted() const;
    // Forgets the pending operation (what it sent may or may not have been recorded).
    void dropPending();

    // Sends the pending operation again, from where it stopped. Busy (nothing done) without one.
    QCoro::Task<CheckoutOutcome> resume();
    // The sale paid in counted cash, from the cart as it is now.
    QCoro::Task<CheckoutOutcome> sellCounted(SaleChoices choices, double charged, CashBreakdown received,
                                             std::optional<CashBreakdown> changeCount, bool isDriveThru);
    // The light-payment sale: an order for the kitchen, its payment, the receipt.
    QCoro::Task<CheckoutOutcome> sellLight(SaleChoices choices, LightSaleArgs args);
    // An unpaid order for the kitchen (no customer goes with it).
    QCoro::Task<CheckoutOutcome> sendToKitchen(SaleChoices choices);

signals:
    void busyChanged(bool busy);

private:
    struct Operation;
    QCoro::Task<CheckoutOutcome> run(Operation op, bool resumed);
    QCoro::Task<CheckoutOutcome> pay(Operation op, CheckoutOutcome outcome);
    Sale saleFromCart(const TerminalContext& ctx, const SaleChoices& choices) const;
    void setBusy(bool busy);

    Sources sources_;
    bool busy_ = false;
    std::unique_ptr<Operation> pending_;
};
