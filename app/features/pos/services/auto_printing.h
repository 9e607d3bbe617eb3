#pragma once
// The terminal shell's automatic printing: every new order of the day ("pending" or "new") is printed
// once, on the one terminal whose print claim on the order wins. That terminal prints the receipt when
// the order is settled (and not for the kitchen only), then the kitchen tickets routed by product category
// to the branch's printers, the rest to this terminal's kitchen printer (the rules: auto_printing_rules.h).
// Every outcome is a console line; a ticket that found no printer set is also told to the shell.
//
// The shell (PosPage) owns one while it is shown:
//   auto printing = std::make_unique<PosAutoPrinting>(PosAutoPrinting::fromScope(AppScope::of(this), this));
//   printing->start(user.branchId);
// Destroying it (or its page) ends the subscriptions; a print in hand stops after the order in hand.
//
// The day's order list is moved to the new day at local midnight, so that a business that works past
// midnight keeps printing its new orders without reopening the page.

#include "features/orders/presentation/cubits/order_states.h"
#include "features/pos/services/terminal_context.h"
#include "viewkit/cubit.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace viewkit {
class Scope;
}
class OrderCubit;
class PrinterConfigCubit;
struct SaleOrder;

class PosAutoPrinting : public QObject {
public:
    struct Sources {
        OrderCubit* orders = nullptr;
        PrinterConfigCubit* printerConfig = nullptr;
        std::function<TerminalContext()> context;  // read at each print
        // An order's receipt or kitchen ticket was not printed because no printer is set for it (once per
        // order the terminal prints).
        std::function<void(const SaleOrder&)> ticketNotPrinted;
    };

    // `owner` is the shell's page: printing stops when it goes.
    PosAutoPrinting(Sources sources, QObject* owner);
    ~PosAutoPrinting() override;

    // The sources of the root view's scope (orders, printer configuration, and the terminal's context).
    static Sources fromScope(viewkit::Scope& scope);

    // Starts the branch's order list and printer configuration, loads the chosen printers and handles
    // every state of the order list from now on.
    void start(const std::string& branchId);
    // The same for a shell that runs the order list and hands its states to onOrderStateChanged itself:
    // the printer configuration, the chosen printers and the midnight move of the order list.
    void prepare(const std::string& branchId);

    // One state of the order list: claims and prints its new orders one after another. Never fails.
    QCoro::Task<void> onOrderStateChanged(OrdersStates state);
    // Prints one claimed order: receipt when settled, then its kitchen tickets. Fails with the first failure
    // of the receipt or of a whole-order kitchen ticket.
    QCoro::Task<void> printOrder(SaleOrder order);
    // The order's kitchen tickets, one per printer. Fails only when a ticket cannot be made or the
    // whole-order ticket fails; a routed printer's failure is written and skipped.
    QCoro::Task<void> printKitchenTicketsByCategory(SaleOrder order, std::optional<std::string> branchId);

    const std::set<std::string>& handledOrderIds() const { return handledOrderIds_; }

private:
    bool shown() const { return !owner_.isNull() && alive_ && *alive_; }
    void armMidnight();

    Sources sources_;
    QPointer<QObject> owner_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::string branchId_;
    std::set<std::string> handledOrderIds_;
    bool printerMissing_ = false;  // the order in hand found no printer for a ticket
    viewkit::Subscription ordersSub_;
    QTimer midnight_;
};
