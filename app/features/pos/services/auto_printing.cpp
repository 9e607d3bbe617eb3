/*
 * Follows the day's order list and prints its new orders without user action. Each list state goes
 * to onOrderStateChanged, which claims an order through the repository and hands it to printOrder
 * for the receipt and then the kitchen tickets. handledOrderIds_ keeps overlapping states from
 * taking the same order twice, and printerMissing_ carries a missing printer back up to the loop.
 * alive_ is shared with the running coroutines, which test it after their waits before touching
 * members. start or prepare comes first, since they set the branch, load the printer choices and
 * arm the midnight timer.
 */
#include "features/pos/services/auto_printing.h"

#include "common/app_scope.h"
#include "common/date_time.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/pos/printing/kitchen_ticket.h"
#include "features/pos/services/auto_printing_rules.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/clock.h"
#include "platform/log.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <vector>

using corvane::log::console;

// owner is the QObject parent and is also held in a QPointer, which turns null when the page is
// destroyed; shown() relies on that.
PosAutoPrinting::PosAutoPrinting(Sources sources, QObject* owner)
    : QObject(owner), sources_(std::move(sources)), owner_(owner) {
    // Single shot because each wait is computed anew: with clock changes a local day can last 23
    // or 25 hours.
    midnight_.setSingleShot(true);
    connect(&midnight_, &QTimer::timeout, this, [this] {
        // The day's list follows the calendar: the new day's orders must reach the kitchen too.
        if (!branchId_.empty() && sources_.orders) sources_.orders->watchOrdersByBranchId(branchId_);
        // Armed again even when no list was restarted, otherwise later midnights would be missed.
        armMidnight();
    });
}

// Suspended coroutines hold their own reference to the flag, so they can still read false once
// this object's members are gone.
PosAutoPrinting::~PosAutoPrinting() { *alive_ = false; }

// The result points into the scope, which must outlive its use; the context is read from the scope
// at each call, not now. ticketNotPrinted stays empty, so a shell that wants it sets it before
// passing the sources on.
PosAutoPrinting::Sources PosAutoPrinting::fromScope(viewkit::Scope& scope) {
    Sources s;
    s.orders = &scope.get<OrderCubit>();
    s.printerConfig = &scope.get<PrinterConfigCubit>();
    AppScope* sc = &scope;
    s.context = [sc] { return TerminalContext::read(*sc); };
    return s;
}

// Needs both cubits to be set. The listener is added last, when the branch, the configuration and
// the timer are already in place.
void PosAutoPrinting::start(const std::string& branchId) {
    sources_.orders->watchOrdersByBranchId(branchId);
    prepare(branchId);
    std::weak_ptr<bool> alive = alive_;
    ordersSub_ = sources_.orders->listen([this, alive](const OrdersStates& state) {
        // The flag is tested before this is touched. The task can be dropped because a QCoro task
        // starts at once and runs on without its handle.
        if (auto a = alive.lock(); a && *a) (void)onOrderStateChanged(state);
    });
}

// The printer choices start loading here without a wait; printKitchenTicketsByCategory loads them
// again and does wait, so an early order does not depend on this first load.
void PosAutoPrinting::prepare(const std::string& branchId) {
    branchId_ = branchId;
    sources_.printerConfig->watchPrinterConfig(branchId);
    (void)PrinterConfigService::loadConfigurations();
    armMidnight();
}

void PosAutoPrinting::armMidnight() {
    const QDateTime now = corvane::Clock::now();
    const QDateTime next(now.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    // A few milliseconds past midnight, so that "now" is already the new day when the list restarts.
    const qint64 ms = std::max<qint64>(now.msecsTo(next), 0) + 50;
    // At 23:59:00 the wait is 60,000 + 50 ms. The cap of 24 hours and one minute fits an int; if
    // it cuts a 25-hour day short, the timer fires early and is armed again for the rest.
    midnight_.start(static_cast<int>(std::min<qint64>(ms, 24LL * 3600 * 1000 + 60'000)));
}

// Calls can overlap, since each wait lets the next state arrive. The state is taken by value so
// that it outlives the caller's reference.
QCoro::Task<void> PosAutoPrinting::onOrderStateChanged(OrdersStates state) {
    // This local copy keeps the flag readable after the object is destroyed; reading it through
    // the member would not be possible then.
    const std::shared_ptr<bool> alive = alive_;
    if (!shown()) co_return;
    const auto* loaded = std::get_if<OrdersLoaded>(&state);
    if (!loaded) co_return;
    const SharedOrders orders = loaded->orders;  // shared: the orders stay while the state moves on
    for (const SaleOrder& order : orders) {
        if (!*alive || !shown()) co_return;
        if (!autoprint::isNew(order) || handledOrderIds_.count(order.id)) continue;
        handledOrderIds_.insert(order.id);  // tested and filled with no pause in between

        bool won = false;
        std::string claimError;
        try {
            won = co_await sources_.orders->repo().claimOrderForPrinting(order.id);
        } catch (const std::exception& e) {
            // Only noted here: the object may have gone during the wait, so handledOrderIds_ must
            // not be touched until the flag has been tested.
            claimError = e.what();
        }
        if (!*alive) co_return;
        if (!claimError.empty()) {
            handledOrderIds_.erase(order.id);  // tried again on a later state
            console("Error reclamando la orden " + order.id + " para impresión: " + claimError);
            continue;
        }
        // The id stays in handledOrderIds_, so a lost claim is not requested again by this object.
        if (!won) continue;  // another terminal has it, or it is gone

        std::string printError;
        // Cleared for each order. The kitchen step sets it without throwing, so it is checked
        // below even when printOrder returns normally.
        printerMissing_ = false;
        try {
            co_await printOrder(order);
        } catch (const PrintError& e) {
            printError = e.what();
            printerMissing_ = printerMissing_ || isMissingPrinter(e);
        } catch (const std::exception& e) {
            printError = e.what();
        }
        if (!*alive) co_return;
        if (printerMissing_ && sources_.ticketNotPrinted) sources_.ticketNotPrinted(order);
        if (!printError.empty()) {
            // The claim stands: the order is not printed automatically again; the orders view's manual
            // print is the way to recover it.
            console("Error imprimiendo la orden " + order.id + ": " + printError);
            continue;
        }
        if (!shown()) co_return;
    }
}

// The receipt goes first, and its exception leaves this function, so after a failed receipt no
// kitchen tickets are attempted.
QCoro::Task<void> PosAutoPrinting::printOrder(SaleOrder order) {
    const std::shared_ptr<bool> alive = alive_;
    if (!shown()) co_return;
    const TerminalContext ctx = sources_.context ? sources_.context() : TerminalContext{};
    if (autoprint::receiptIsDue(order)) {
        QCoro::Task<void> receipt =
            printReceipt(autoprint::saleForReceipt(order, autoprint::registerLabel(ctx)), ctx.receiptHeader());
        co_await std::move(receipt);
        if (!*alive) co_return;
    }
    std::optional<std::string> branchId;
    // Without a user the branch stays empty, and the kitchen step then writes a console line and
    // prints nothing.
    if (ctx.user) branchId = ctx.user->branchId;
    co_await printKitchenTicketsByCategory(std::move(order), branchId);
}

// Takes one of three ways: a whole-order ticket when no configuration is loaded, a whole-order
// ticket if a kitchen printer is set but the branch has no printers, or else one ticket per routed
// group.
QCoro::Task<void> PosAutoPrinting::printKitchenTicketsByCategory(SaleOrder order, std::optional<std::string> branchId) {
    const std::shared_ptr<bool> alive = alive_;
    if (!shown()) co_return;
    if (!branchId) {
        console("⚠️ No hay branchId disponible");
        co_return;
    }
    co_await PrinterConfigService::loadConfigurations();  // choices saved on the settings page since
    if (!*alive) co_return;

    const auto* loaded = sources_.printerConfig->as<PrinterConfigLoaded>();
    if (!loaded) {
        console("⚠️ Configuración de impresoras no cargada, usando impresora por defecto");
        co_await printKitchenTicket(order, order.isDriveThru, order.isTakeaway);
        co_return;
    }
    // Copies: the state may change while tickets print.
    const std::vector<Printer> printers = loaded->printers;
    const std::map<std::string, CategoryPrinterConfig> routes = loaded->categoryPrinters;
    if (printers.empty()) {
        const std::string kitchen = PrinterConfigService::getKitchenPrinter();
        if (!kitchen.empty()) {
            console("Sin impresoras de categoría; usando impresora de cocina \"" + kitchen + "\".");
            co_await printKitchenTicket(order, order.isDriveThru, order.isTakeaway);
        } else {
            console("No hay impresoras de categoría ni impresora de cocina predeterminada.");
            // No exception is thrown for this case, so the flag is what tells the caller.
            printerMissing_ = true;
        }
        co_return;
    }

    // Grouped by printer id (the kitchen printer's lines under autoprint::kDefaultRoute).
    auto groups = autoprint::routeKitchenLines(order.products, routes);

    int printed = 0;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const std::string key = groups[gi].first;
        std::vector<SaleProduct> lines = std::move(groups[gi].second);
        const std::size_t n = lines.size();
        std::string target;
        if (key == autoprint::kDefaultRoute) {
            target = PrinterConfigService::getKitchenPrinter();
            if (target.empty()) {
                console("⚠️ No hay impresora de cocina configurada para " + std::to_string(n) + " productos");
                printerMissing_ = true;
                continue;
            }
            console("🖨️ Imprimiendo " + std::to_string(n) +
                    " productos en impresora de cocina por defecto: " + target);
        } else {
            // An assignment to a deleted or inactive printer goes to the branch's first printer.
            auto p = std::find_if(printers.begin(), printers.end(), [&](const Printer& x) { return x.id == key; });
            // front() is valid because an empty printer list has already returned above.
            const Printer& printer = p != printers.end() ? *p : printers.front();
            target = printer.name;
            console("🖨️ Imprimiendo " + std::to_string(n) + " productos en \"" + printer.displayName + "\" (" +
                    printer.name + ")");
        }
        // The copy holds this group's lines only, while the service flags below still come from
        // the full order.
        SaleOrder copy = autoprint::kitchenCopy(order, std::move(lines));
        // Made outside the try block: a ticket that cannot be built ends the whole order, while a
        // failed print only skips its printer.
        const QByteArray bytes =
            co_await printing::generateKitchenOrderTicket(std::move(copy), order.isDriveThru, order.isTakeaway);
        if (!*alive) co_return;
        // Only printers of this computer receive jobs: a name not installed here fails like any print.
        std::string failure;
        try {
            co_await printUsbTicketWindows(bytes, target);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!*alive) co_return;
        if (!failure.empty()) {
            console("❌ Error imprimiendo en \"" + target + "\": " + failure);
            continue;
        }
        ++printed;
    }
    // Counts tickets sent without an error: three groups with one failure report 2. An order whose
    // lines formed no group writes neither message.
    if (printed > 0) {
        console("✅ Tickets de cocina impresos en " + std::to_string(printed) + " impresora(s)");
    } else if (!groups.empty()) {
        console("⚠️ No se pudo imprimir en ninguna impresora. Configura las impresoras en Ajustes.");
    }
}
