#include "features/pos/presentation/checkout/sales_checkout.h"

#include "app/app_scope.h"
#include "cloud/firestore.h"
#include "common/money.h"
#include "components/message_dialog.h"
#include "features/orders/domain/repos/orders_repo.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/services/terminal_context.h"
#include "features/pos/services/ticket_printing.h"
#include "features/sales/domain/cash_rule.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "viewkit/dialog.h"
#include "viewkit/snack_bar.h"

#include <cmath>
#include <cstdlib>

namespace {

// One sale at a time on this terminal, whichever sales screen started it.
bool g_busy = false;

// Every checkout of the terminal (one per sales screen shown) tells its screen when the terminal is busy.
QList<QPointer<SalesCheckout>>& checkouts() {
    static QList<QPointer<SalesCheckout>> list;
    return list;
}

void tellBusy(bool busy) {
    g_busy = busy;
    auto& list = checkouts();
    list.removeIf([](const QPointer<SalesCheckout>& c) { return c.isNull(); });
    for (const auto& c : QList<QPointer<SalesCheckout>>(list))
        if (c) emit c->busyChanged(busy);
}

class BusyGuard {
public:
    BusyGuard() { tellBusy(true); }
    ~BusyGuard() { tellBusy(false); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

std::string nowId() { return std::to_string(corvane::Clock::now().toMSecsSinceEpoch()); }

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

// A server's id becomes a document path only when it is one path segment.
bool isOneSegment(const std::string& id) {
    return !id.empty() && id.find('/') == std::string::npos && id != "." && id != "..";
}

// A number is truncated; text is parsed as a decimal whole number; anything else gives none.
std::optional<std::int64_t> orderNumberOf(const cloud::Value& v) {
    if (v.isInt()) return v.asInt();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (v.isString()) {
        const std::string s = v.asString();
        if (s.empty()) return std::nullopt;
        std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        if (i == s.size()) return std::nullopt;
        for (std::size_t k = i; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9') return std::nullopt;
        errno = 0;
        const long long n = std::strtoll(s.c_str(), nullptr, 10);
        if (errno == ERANGE) return std::nullopt;
        return n;
    }
    return std::nullopt;
}

// The takeaway default after a sale, from the user's own register.
bool takeawayDefault(const TerminalContext& ctx) {
    if (!ctx.user) return true;
    return salesrules::takeawayDefault(ctx.registers.value_or(std::vector<Caja>{}), ctx.user->cajaId);
}

// What every sale built from the cart carries; each way of charging fills in the rest.
Sale saleFromCart(const TerminalContext& ctx, const CartCubit& cart, const SalesScreenHooks& hooks) {
    const std::optional<AppUser>& user = ctx.user;
    Sale sale;
    sale.id = nowId();
    sale.orgId = ctx.orgId();
    sale.branchId = ctx.branchId();
    sale.warehouseId = ctx.warehouseId;
    for (const CartLine& line : cart.state().items) sale.products.push_back(SaleProduct::fromCartPosItem(*line));
    sale.from = "POS";
    sale.timestamp = corvane::DateTime::now();
    sale.isTakeaway = hooks.isTakeaway && hooks.isTakeaway();
    sale.createdBy = SaleCreatedBy{user ? user->fullName() : "", user ? user->employeerId.value_or("") : ""};
    return sale;
}

// After a recorded sale, on a screen still shown: the option editor and the customer emptied and, when
// asked, the takeaway flag back to the register's default.
void resetScreen(const SalesScreenHooks& hooks, AppScope& scope, bool resetTakeaway) {
    if (hooks.resetOptionEditor) hooks.resetOptionEditor();
    if (hooks.clearContact) hooks.clearContact();
    if (resetTakeaway && hooks.setTakeaway) hooks.setTakeaway(takeawayDefault(TerminalContext::read(scope)));
}

void notice(QWidget* screen, const QString& text, viewkit::Notice kind,
            std::chrono::milliseconds duration = std::chrono::seconds(4)) {
    if (screen) viewkit::showSnackBar(screen, {.message = text, .kind = kind, .duration = duration});
}

QString messageOr(const FunctionResult& r, const QString& fallback) {
    return QString::fromStdString(r.messageOr(fallback.toStdString()));
}

// The dialog that says a sale was not created (built outside the coroutine that shows it).
components::Message saleError(const QString& text) {
    return {.name = QStringLiteral("SaleErrorDialog"),
            .title = QStringLiteral("Error"),
            .text = text,
            .buttons = {{.text = QStringLiteral("OK"), .name = QStringLiteral("SaleErrorOk")}},
            .wrap = true};
}

}  // namespace

LightSaleArgs LightSaleArgs::from(const LightPaymentResult& r, bool isDriveThru, std::optional<std::string> table,
                                  std::optional<std::string> notes) {
    LightSaleArgs a;
    if (r.method == LightPaymentMethod::card && r.cardType)
        a.cardType = *r.cardType == kCardCredit  ? "credit"
                     : *r.cardType == kCardDebit ? "debit"
                                                 : std::optional<std::string>();
    if (r.method == LightPaymentMethod::cash) {
        a.change = r.change;
        a.received = r.received;
        a.receivedDollars = r.receivedDollars;
    }
    a.isDriveThru = isDriveThru;
    a.total = r.amount;
    a.notes = std::move(notes);
    a.paymentForm = r.paymentForm();
    a.paymentMethod = r.paymentMethodText();
    a.referenceNumber = r.referenceNumber;
    a.tableOrCustomerName = std::move(table);
    a.saleType = r.saleType();
    return a;
}

SalesCheckout::SalesCheckout(QWidget* screen, SalesScreenHooks hooks, QObject* parent)
    : QObject(parent), screen_(screen), hooks_(std::move(hooks)) {
    checkouts().append(this);
}

bool SalesCheckout::isBusy() { return g_busy; }

bool SalesCheckout::hasActiveWarehouse() const {
    if (nonEmpty(TerminalContext::of(screen_).warehouseId)) return true;
    notice(screen_, "No tienes un almacén asignado para descontar inventario.", viewkit::Notice::Error);
    return false;
}

QCoro::Task<void> SalesCheckout::pay() { return guarded(&SalesCheckout::payUnguarded); }

QCoro::Task<void> SalesCheckout::sendOrderToKitchen() { return guarded(&SalesCheckout::sendUnguarded); }

QCoro::Task<void> SalesCheckout::guarded(QCoro::Task<void> (SalesCheckout::*run)()) {
    if (g_busy || !screen_) co_return;
    BusyGuard guard;
    QCoro::Task<void> work = (this->*run)();
    co_await std::move(work);
}

QCoro::Task<void> SalesCheckout::payUnguarded() {
    AppScope& scope = AppScope::of(screen_);
    if (!hasActiveWarehouse()) co_return;
    const TerminalContext ctx = TerminalContext::read(scope);
    if (ctx.employeeId().empty()) {
        notice(screen_, "El usuario no tiene un empleado asociado para crear ventas.", viewkit::Notice::Error);
        co_return;
    }
    const std::optional<Caja> reg = ctx.cashRegister();
    const bool isDriveThru = reg && reg->isDriveThru.value_or(false);
    if (scope.get<CartCubit>().state().items.empty()) {
        notice(screen_, "El carrito está vacío. Agrega productos antes de pagar.", viewkit::Notice::Warning);
        co_return;
    }
    std::optional<std::string> table, notes;
    const bool takeaway = hooks_.isTakeaway && hooks_.isTakeaway();
    if (takeaway || isDriveThru) {
        std::optional<OrderDetails> details = co_await askOrderDetails(screen_);
        if (!details || !shown()) co_return;
        table = details->tableOrCustomerName;
        notes = details->notes;
    }
    const double charged = salesrules::chargedTotal(scope.get<CartCubit>().state().items);

    if (reg && !reg->requiresCashBreakdown()) {
        const double price = TerminalContext::read(scope).dollarPriceOrDefault();
        std::optional<LightPaymentResult> result = co_await showLightPaymentModal(screen_, price, charged);
        if (!result || !shown()) co_return;
        LightSaleArgs args = LightSaleArgs::from(*result, isDriveThru, table, notes);
        co_await handleCreateSale(std::move(args));
        co_return;
    }
    co_await cashPath(isDriveThru, table, notes, charged);
}

QCoro::Task<void> SalesCheckout::cashPath(bool isDriveThru, std::optional<std::string> table,
                                          std::optional<std::string> notes, double charged) {
    AppScope& scope = AppScope::of(screen_);
    auto& cart = scope.get<CartCubit>();
    auto& sales = scope.get<SalesCubit>();
    QPointer<QWidget> screen = screen_;
    SalesScreenHooks hooks = hooks_;

    std::optional<CashBreakdown> paid = co_await showCashBreakdownDialog(screen_, charged);
    if (!paid || !screen) co_return;
    // What the customer is credited and the change, by the cash rule: the drawer's side is the function's.
    const double price = TerminalContext::read(scope).dollarPriceOrDefault();
    cashrule::CountedCash cash = cashrule::countedCash(*paid, charged, price);
    std::optional<CashBreakdown> changeCount;
    if (isDriveThru) {
        cash.owe();  // handed out when the order is finished
    } else if (cash.change > 0) {
        changeCount = co_await showChangeBreakdownDialog(screen_, cash.change);
        if (!changeCount || !screen) co_return;
        cash.hand(*changeCount, TerminalContext::read(scope).dollarPriceOrDefault());
    }

    const TerminalContext ctx = TerminalContext::read(scope);
    Sale sale = saleFromCart(ctx, cart, hooks);
    sale.clientId = hooks.selectedContactId ? hooks.selectedContactId() : std::nullopt;
    sale.cajaId = ctx.cashRegisterId.value_or("");
    sale.type = "Efectivo";
    sale.total = charged;
    sale.totalPaid = charged;
    sale.cashBreakdown = paid;
    sale.cashReceived = cash.received;
    sale.cashChange = cash.changeGiven;
    sale.cashChangeBreakdown = changeCount;
    sale.tableOrCustomerName = table;
    sale.notes = notes;
    sale.paymentMethod = "cash";
    sale.paymentForm = "01";
    sale.printKitchenOnly = false;
    sale.changeRemaining = cash.changeOwed;
    sale.isDriveThru = isDriveThru;

    if (corvane::log::debugEnabled())
        corvane::log::debug("homePosPage", "📤 [Efectivo] Payload createSale:\n" + cloud::toJsonText(sale.toJson()));
    FunctionResult result = co_await sales.createSale(sale);
    if (corvane::log::debugEnabled())
        corvane::log::debug("homePosPage", "📥 [Efectivo] Respuesta createSale:\n" + cloud::toJsonText(result.reply()));
    corvane::log::console("🧾 [homePosPage][Efectivo] id nueva venta: " + SalesCubit::createdSaleId(result, sale.id));

    if (isSuccess(result)) {
        cart.clearCart();
        // As after a light payment: the takeaway flag back to the register's default, not always off.
        if (screen && screen->isVisible()) resetScreen(hooks, scope, true);
        co_return;
    }
    if (!screen || !screen->isVisible()) co_return;
    co_await components::showMessage(screen, saleError(messageOr(result, "No se pudo crear la venta")));
}

QCoro::Task<void> SalesCheckout::handleCreateSale(LightSaleArgs args) {
    AppScope& scope = AppScope::of(screen_);
    auto& cart = scope.get<CartCubit>();
    auto& sales = scope.get<SalesCubit>();
    QPointer<QWidget> screen = screen_;
    SalesScreenHooks hooks = hooks_;

    const TerminalContext ctx = TerminalContext::read(scope);
    if (ctx.employeeId().empty()) co_return;

    Sale sale = saleFromCart(ctx, cart, hooks);
    sale.clientId = hooks.selectedContactId ? hooks.selectedContactId() : std::nullopt;
    sale.cajaId = ctx.chargedRegisterId();
    sale.type = "Pendiente";
    sale.total = args.total;
    sale.totalPaid = 0;
    sale.cashReceived = args.received;
    sale.cashChange = args.change;
    sale.tableOrCustomerName = args.tableOrCustomerName;
    sale.notes = args.notes;
    sale.paymentStatus = "pending";
    sale.balance = args.total;
    sale.paymentMethod = args.paymentMethod;
    sale.paymentForm = args.paymentForm;
    sale.printKitchenOnly = true;
    sale.changeRemaining = 0;
    sale.isDriveThru = args.isDriveThru;

    FunctionResult created = co_await sales.createSale(sale);
    if (!isSuccess(created)) {
        if (screen && screen->isVisible())
            notice(screen, messageOr(created, "No se pudo crear la venta."), viewkit::Notice::Error);
        co_return;
    }
    // From here on the order exists: its payment is posted whether or not the screen is still shown.
    std::string orderId = sale.id;
    if (const auto id = created.get("createdSaleId").optString(); id && !id->empty()) orderId = *id;

    cloud::Map payment;
    payment.set("orgId", sale.orgId);
    payment.set("branchId", sale.branchId);
    payment.set("saleId", orderId);
    payment.set("registerId", *sale.cajaId);
    payment.set("amount", args.total);
    payment.set("paymentForm", args.paymentForm);
    payment.set("paymentMethod", args.paymentMethod);
    payment.set("cashReceived",
                args.paymentMethod == "cash" ? cloud::Value(args.received.value_or(args.total)) : cloud::Value());
    payment.set("changeGiven", args.paymentMethod == "cash" ? args.change.value_or(0.0) : 0.0);
    payment.set("cardType", args.cardType ? cloud::Value(*args.cardType) : cloud::Value());
    payment.set("referenceNumber", args.referenceNumber ? cloud::Value(*args.referenceNumber) : cloud::Value());
    payment.set("cashBreakdown", cloud::Value());
    payment.set("changeBreakdown", cloud::Value());
    // Added after the request's own keys: dollars typed on the pad, whose whole bills the function puts in
    // the drawer's books.
    if (args.paymentMethod == "cash" && args.receivedDollars) payment.set("cashReceivedUSD", *args.receivedDollars);
    FunctionResult paid = co_await sales.createPayment(payment);

    if (!isSuccess(paid)) {
        cart.clearCart();
        if (screen && screen->isVisible()) {
            resetScreen(hooks, scope, false);
            notice(screen, "La orden quedó pendiente de pago: " + messageOr(paid, "no se pudo registrar el pago."),
                   viewkit::Notice::Warning, std::chrono::seconds(8));
        }
        co_return;
    }

    std::optional<std::int64_t> orderNumber = orderNumberOf(created.get("orderNumber"));
    if (!orderNumber) orderNumber = orderNumberOf(created.get("order_number"));
    if (!orderNumber && isOneSegment(orderId)) {
        try {
            QCoro::Task<cloud::Value> read = scope.get<OrdersRepo>().fetchOrderNumber(orderId);
            const cloud::Value stored = co_await std::move(read);
            orderNumber = orderNumberOf(stored);
        } catch (const std::exception& e) {
            corvane::log::console(std::string("No se pudo leer el número de orden para el ticket: ") + e.what());
        }
    }

    Sale::Changes changes;
    changes.id = orderId;
    changes.orderNumber = orderNumber;
    changes.type = args.saleType;
    changes.totalPaid = args.total;
    changes.balance = 0.0;
    changes.paymentStatus = std::string("paid");
    Sale paidSale = sale.copyWith(changes);
    if (!orderNumber) paidSale.orderNumber.reset();

    try {
        // The branch, organisation and cashier as they are now: they may have loaded while the sale went out.
        QCoro::Task<void> print = printReceipt(paidSale, TerminalContext::read(scope).receiptHeader());
        co_await std::move(print);
    } catch (const std::exception& e) {
        corvane::log::console(std::string("Pago registrado; error al imprimir recibo: ") + e.what());
    }

    cart.clearCart();
    if (screen && screen->isVisible()) resetScreen(hooks, scope, true);
}

QCoro::Task<void> SalesCheckout::sendUnguarded() {
    AppScope& scope = AppScope::of(screen_);
    auto& cart = scope.get<CartCubit>();
    auto& sales = scope.get<SalesCubit>();
    QPointer<QWidget> screen = screen_;
    SalesScreenHooks hooks = hooks_;

    if (!hasActiveWarehouse()) co_return;
    const TerminalContext ctx = TerminalContext::read(scope);
    if (ctx.employeeId().empty()) {
        notice(screen, "El usuario no tiene un empleado asociado.", viewkit::Notice::Error);
        co_return;
    }
    const std::string registerId = ctx.chargedRegisterId();
    if (registerId.empty()) {
        notice(screen, "No hay una caja activa para enviar la orden.", viewkit::Notice::Error);
        co_return;
    }
    if (cart.state().items.empty()) {
        notice(screen, "El carrito está vacío. Agrega productos primero.", viewkit::Notice::Warning);
        co_return;
    }
    std::optional<OrderDetails> details = co_await askOrderDetails(screen_);
    if (!details || !screen || !screen->isVisible()) co_return;

    // No customer goes with a kitchen order, even when one is chosen on the screen.
    Sale sale = saleFromCart(TerminalContext::read(scope), cart, hooks);
    sale.cajaId = registerId;
    sale.type = "Pendiente";
    const double total = salesrules::cartTotal(cart.state().items);
    sale.total = total;
    sale.totalPaid = 0;
    sale.tableOrCustomerName = details->tableOrCustomerName;
    sale.notes = details->notes;
    sale.paymentStatus = "pending";
    sale.balance = total;
    sale.printKitchenOnly = false;
    sale.changeRemaining = 0;
    sale.isDriveThru = false;

    FunctionResult result = co_await sales.createSale(sale);
    // A recorded order leaves the cart whatever the view did meanwhile: sending it again would duplicate it.
    if (isSuccess(result)) cart.clearCart();
    if (!screen || !screen->isVisible()) co_return;
    if (isSuccess(result)) {
        resetScreen(hooks, scope, false);  // the takeaway flag stays
        const QString ref = QString::fromStdString(details->tableOrCustomerName);
        notice(screen, ref.isEmpty() ? "📋 Orden enviada a cocina" : "📋 Orden enviada a cocina (Mesa: " + ref + ")",
               viewkit::Notice::Success);
        co_return;
    }
    notice(screen, messageOr(result, "No se pudo enviar la orden."), viewkit::Notice::Error);
}
