/*
 * Plays a cashier's day at a register against a served store: SetUp seeds the store, starts the
 * server, connects the cashier's terminal and a second connection for the hub's keeper, and builds
 * the window the sales and orders screens live in. The steps tap real dialogs and pages or call
 * the register functions, then wait until the result shows in the store, which db_ reads directly
 * rather than through the server. Steps that return bool leave their reason in error through
 * fail(), and those that return an order id give an empty string on failure. The count setting
 * must match the kind of payment, because it decides which dialogs the checkout opens.
 */
#include "drawer_terminal.h"

#include "common/app_scope.h"
#include "components/pos_numpad_widget.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/orders/presentation/pages/order_card.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "localcloud/seed/demo_seed.h"
#include "localcloud/store/open_store.h"
#include "platform/installation_settings.h"
#include "services/register_orchestrator.h"
#include "support/app_style.h"
#include "support/dialogs.h"
#include "support/entity_builders.h"
#include "support/screens.h"
#include "support/test_cloud.h"
#include "viewkit/dialog.h"

#include <QAbstractButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <sstream>

using namespace std::chrono_literals;

namespace drawer {

namespace {

// An upper limit, not a pause: each wait that uses it ends as soon as its condition holds.
constexpr auto kWait = 20s;

// Rounds instead of truncating, since 0.29 * 100 is 28.999999999999996 in a double and would
// become 28. A value without a number gives -100, so it does not pass for a zero amount.
std::int64_t cents(const cloud::Value& v) { return std::llround(v.numberOr(-1) * 100); }

// Taps the "+" of each row of a count as often as its count; a row on another tab is clicked as it is.
void tapCounts(QWidget* in, const CashBreakdown& counts, const std::function<QString(const CashDenomination&)>& name) {
    // The member pointer d.count picks the field of counts that belongs to the denomination:
    // bill20 = 4 gives four clicks on the 20 row, and a zero count needs no button at all.
    for (const CashDenomination& d : kCashDenominations)
        for (std::int64_t i = 0; i < counts.*d.count; ++i) {
            auto* plus = in->findChild<QAbstractButton*>(name(d));
            // A failed ASSERT returns from this function only. The caller goes on with a partial
            // count, and the test is already marked as failed.
            ASSERT_NE(plus, nullptr) << name(d).toStdString();
            plus->click();
        }
}

// Turns the event loop until a dialog of type D is visible and passes the optional filter. Gives
// null after kWait, so callers check the result before using it. If several match, the last one in
// the list wins.
template <typename D>
D* visibleDialog(const std::function<bool(D*)>& which = {}) {
    D* found = nullptr;
    testsupport::spinUntil(
        [&] {
            for (QDialog* d : viewkit::openDialogs())
                if (auto* x = dynamic_cast<D*>(d); x && x->isVisible() && (!which || which(x))) found = x;
            return found != nullptr;
        },
        kWait);
    return found;
}

}  // namespace

// The order is store, seed, server, connections, settings, window, sign-in, because each stage
// uses what the earlier ones made. A skip or failed ASSERT returns early, and since gtest still
// runs TearDown, that has to cope with members never set.
void DrawerTerminal::SetUp() {
    if (std::get<0>(GetParam()) == "postgresql") {
        if (conformance::postgresServer().empty())
            GTEST_SKIP() << "CORVANE_TEST_POSTGRES is not set (scripts/test.sh starts a throwaway cluster)";
        target_ = std::make_unique<conformance::StoreTarget>("postgresql");
        ASSERT_TRUE(target_->available());
    }
    // An empty target_ means SQLite, with the store in the test's own directory; otherwise the
    // store is the PostgreSQL target's address. The server below opens the same store.
    store_ = target_ ? QString::fromStdString(target_->address()) : dir_.filePath("store.sqlite");
    db_ = localcloud::openStore(store_);
    {
        // The block ends the seeding objects before the server starts on the store. The two
        // passwords set in it are the ones the cashier's login and the keeper's sign-in use
        // further down.
        cloud::Firestore db{db_};
        localcloud::AuthProvider auth{store_.toStdString(), dir_.filePath("jwt-secret.bin").toStdString()};
        std::ostringstream out;
        testsupport::await(localcloud::seedDemo(db, auth, out, localcloud::SeedOptions{.withHubUser = true}));
        auth.setPassword(kCashierEmail, kPassword);
        auth.setPassword(kKeeperEmail, kPassword);
    }
    localcloud::ServeOptions options;
    options.storeFile = store_;
    options.scopeCacheMillis = 0;
    server_ = std::make_unique<localcloud::ServerThread>(options);
    localcloud::RemoteCloudOptions o;
    o.servers = {server_->origin()};
    o.sessionFile = dir_.filePath("session.json");
    terminal_ = testsupport::await(localcloud::RemoteCloud::connect(o));  // the process's instances
    // These settings are shared by the whole process, so TearDown clears them again. They can be
    // filled only now, because the address comes from the running server.
    auto& settings = corvane::InstallationSettings::current();
    settings.functionsBaseUrls = {server_->origin() + "/functions"};
    settings.functionsBaseUrl = settings.functionsBaseUrls.front();
    settings.cloud.apiKey = QStringLiteral("web-api-key");  // cancellations carry the installation's public key

    scope_ = std::make_unique<AppScope>();
    registerRepositories(*scope_);
    registerStateHolders(*scope_);
    host_ = std::make_unique<QWidget>();
    host_->resize(1280, 720);
    scope_->attachTo(host_.get());
    auto* layout = new QVBoxLayout(host_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    nav_ = new viewkit::Navigator;
    layout->addWidget(nav_);
    // A bare widget stands in for the sales page: the checkout needs only a screen to work on. As
    // the navigator's home it also marks the state the steps return to, where canPop() is false.
    screen_ = new QWidget;
    screen_->setObjectName("HomePosPage");
    nav_->setHome(screen_);
    host_->show();
    checkout_ = new SalesCheckout(screen_, SalesScreenHooks{}, screen_);

    auto& auth = scope_->get<AuthCubit>();
    testsupport::await(auth.login(kCashierEmail, kPassword));
    ASSERT_TRUE(auth.currentUser().has_value()) << "the demo cashier could not sign in";
    // Fills the state holders with the organization, branch and register the screens work with.
    // countAndClose later reads the dollar price from the loaded organization.
    testsupport::await(scope_->get<OrganizationCubit>().fetchMyOrganization("org-demo"));
    testsupport::await(scope_->get<BranchCubit>().fetchBranchById(std::string("suc-centro")));
    testsupport::await(scope_->get<CajaCubit>().fetchCajasByCajaId("caja-1"));
    // The hub's keeper works on a terminal of her own; the hub is open all day for the transfers.
    localcloud::RemoteCloudOptions k;
    k.servers = {server_->origin()};
    k.sessionFile = dir_.filePath("keeper-session.json");
    // Keeps this connection from replacing the process's instances, which must stay the cashier's:
    // the screens and the default RegisterOrchestrator act through them.
    k.installInstances = false;
    keeper_ = testsupport::await(localcloud::RemoteCloud::connect(k));
    remotetest::ServedCloud::signIn(*keeper_, remotetest::Account{kKeeperEmail, kPassword, {}});
    asKeeper(testcloud::registerPayload("open", "hub-1", "EMP-0002", {{"baseCashMXN", 0.0}}));
}

// Sends one register call as the hub's keeper. The orchestrator gets the usual endpoint but a
// token source that returns the keeper's token, so the cashier stays signed in for everything
// else. The await ends before op, and with it the captured token, goes away.
void DrawerTerminal::asKeeper(cloud::Map payload) {
    const QString token = testsupport::await(keeper_->auth().getIdToken());
    RegisterOrchestrator op(RegisterOrchestrator().endpoint(),
                            [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    testsupport::await(op.update(std::move(payload)));
}

// Undoes SetUp from the outside in. Dialogs are rejected and the loop is turned first so that
// waiting coroutines can end; then go the widgets, the state holders they use, the connections,
// the server, and last the store and its database.
void DrawerTerminal::TearDown() {
    for (QDialog* d : viewkit::openDialogs()) d->reject();
    testsupport::spinFor(20ms);
    if (scope_) scope_->closeAll();
    host_.reset();
    scope_.reset();
    keeper_.reset();
    terminal_.reset();
    auto& settings = corvane::InstallationSettings::current();
    settings.functionsBaseUrl.clear();
    settings.functionsBaseUrls.clear();
    settings.cloud.apiKey.clear();
    server_.reset();
    db_.reset();
    target_.reset();
}

// Returns false so that a step can record its reason and fail in one expression, as in "return
// fail(...)" or "waited || fail(...)".
bool DrawerTerminal::fail(const std::string& why) {
    error = why;
    return false;
}

// ---- the register ----------------------------------------------------------------------------------------

void DrawerTerminal::openRegister(const CashBreakdown& opening) {
    // The rate sent is fixed at 17.5, so the organization's price has to be 17.5 at this point;
    // the test sets it just before. The dollar base is sent as zero, so an opening has to consist
    // of pesos alone: the test's kOpening comes to 500.
    RegisterOrchestrator op;
    testsupport::await(op.update(testcloud::registerPayload("open", "caja-1", "EMP-0001",
                                                            {{"baseCashMXN", static_cast<double>(opening.pesoTotal())},
                                                             {"baseCashUSD", 0.0},
                                                             {"exchangeRateUsed", 17.5}})));
}

// Counts the drawer on the real closing page, confirms, and returns the figures the closed session
// holds in the store, in cents. It ends only when the page has gone, so the next opening starts
// from the home screen.
Closed DrawerTerminal::countAndClose(const CashBreakdown& counted, const QString& grab) {
    // Takes the price now loaded, which a step may have changed since the opening. std::get throws
    // if the organization is not in its loaded state.
    const double price =
        std::get<OrganizationLoaded>(scope_->get<OrganizationCubit>().state()).organization.dollarPrice;
    auto* page = new CashCloseWidget(CashCloseConfig{.registerId = "caja-1",
                                                     .orgId = "org-demo",
                                                     .branchId = "suc-centro",
                                                     .employeeId = "EMP-0001",
                                                     .exchangeRate = price});
    nav_->push(page);
    // Peso rows are named by their value and the dollar row by a fixed word: 20 pesos gives
    // CountRow20Plus, a dollar bill CountRowUSD1Plus.
    tapCounts(page, counted, [](const CashDenomination& d) {
        return QStringLiteral("CountRow%1Plus").arg(d.isDollar() ? QStringLiteral("USD1") : QString::number(d.pesos));
    });
    if (!grab.isEmpty()) {
        EXPECT_TRUE(testsupport::saveScreen(host_.get(), grab));
    }
    page->findChild<QAbstractButton*>("CashCloseButton")->click();
    QDialog* confirm = visibleDialog<QDialog>([](QDialog* d) { return d->objectName() == "CashCloseConfirm"; });
    if (!confirm) return {};
    confirm->findChild<QAbstractButton*>("CashCloseConfirmGo")->click();
    Closed closed;
    testsupport::spinUntil(
        [&] {
            cloud::QuerySpec q;
            q.collectionPath = "register-sessions";
            q.filters.push_back({"registerId", cloud::Op::Eq, "caja-1"});
            q.filters.push_back({"status", cloud::Op::Eq, "closed"});
            // The test closes this register twice in one store, so the second query also returns
            // the first session. Remembering the ids already reported makes each call pick up its
            // own close.
            for (const auto& s : db_->query(q))
                if (!closedSessions_.contains(s.id())) {
                    closedSessions_.insert(s.id());
                    closed = {cents(s.get("expectedCashMXN")), cents(s.get("countedCashMXN")),
                              cents(s.get("differenceMXN"))};
                    return true;
                }
            return false;
        },
        kWait);
    testsupport::spinUntil([&] { return !nav_->canPop(); }, kWait);
    return closed;
}

// Works out the expected cash of the open session from the stored rows, with the register's own
// ledger functions. Gives -1 when no session is open.
std::int64_t DrawerTerminal::theoreticalCents() {
    cloud::QuerySpec sessions;
    sessions.collectionPath = "register-sessions";
    sessions.filters.push_back({"registerId", cloud::Op::Eq, "caja-1"});
    const auto open = registers::openSessionOf(registers::sessionsOf(db_->query(sessions)));
    if (!open) return -1;
    cloud::QuerySpec movements;
    movements.collectionPath = "register-transactions";
    // This returns the register's movements from earlier sessions too. scopeToSession cuts them at
    // openedAt, or the second round of a test would also count the first one's cash.
    movements.filters.push_back({"registerId", cloud::Op::Eq, "caja-1"});
    return registers::theoreticalCashCents(
        *open, registers::scopeToSession(registers::movementsOf(db_->query(movements)), open->openedAt));
}

bool DrawerTerminal::transferToHub(double amount) {
    // As the panel's transfer dialog sends it, then the hub's keeper approves.
    try {
        RegisterOrchestrator op;
        testsupport::await(op.transfer(
            testcloud::registerPayload("transfer-create", "caja-1", "EMP-0001",
                                       {{"originCajaId", "caja-1"},
                                        {"destinationCajaId", "hub-1"},
                                        {"amount", amount},
                                        {"notes", "Corte parcial acumulado hacia caja concentradora"},
                                        {"cashBreakdown", registers::breakdownForCents(std::llround(amount * 100))}})));
        // The transfer is looked up by its pending state, not by an id from the reply. Exactly one
        // may be pending, so each transfer has to be approved before another is made.
        cloud::QuerySpec pending;
        pending.collectionPath = "register-transfers";
        pending.filters.push_back({"status", cloud::Op::Eq, "pending"});
        const auto transfers = db_->query(pending);
        if (transfers.size() != 1) return fail("no pending transfer");
        asKeeper(testcloud::registerPayload("transfer-post", "hub-1", "EMP-0002", {{"transferId", transfers[0].id()}}));
    } catch (const RegisterOrchestratorException& e) {
        // Only the orchestrator's own exception becomes a failed step with its message; others
        // pass through to the test.
        return fail(e.message);
    }
    return true;
}

// ---- the sales screen -------------------------------------------------------------------------------------

void DrawerTerminal::requireCount(bool on) {
    // Writes the setting straight to the store, then reloads the register, because the screens
    // work from the copy the cubit holds. On brings up the count dialogs that countCash answers,
    // off the light payment that payInModal answers.
    testsupport::await(cloud::Firestore(db_).doc("registers/caja-1").update(cloud::Map{{"requireCashBreakdown", on}}));
    testsupport::await(scope_->get<CajaCubit>().fetchCajasByCajaId("caja-1"));
}

void DrawerTerminal::setDollarPrice(double price) {
    testsupport::await(cloud::Firestore(db_).doc("organizations/org-demo").update(cloud::Map{{"dollarPrice", price}}));
    // Without the reload the cubit would keep the old price, and countAndClose reads it from
    // there.
    testsupport::await(scope_->get<OrganizationCubit>().fetchMyOrganization("org-demo"));
}

void DrawerTerminal::cart(double total) {
    Product p;
    // saleSeq_ is shared with kitchenOrder and grows with each use, so a product id is not
    // repeated within a test.
    p.id = "prod-mostrador-" + std::to_string(++saleSeq_);
    p.name = "Artículo de mostrador";
    p.price = total;
    auto& cart = scope_->get<CartCubit>();
    cart.clearCart();
    cart.addToCart(p, {});
}

// Runs one checkout and returns the id of the order it made. pay() is started without waiting,
// because it finishes only once inDialogs has answered the dialogs it opens. The order is found by
// comparing the stored ids before and after, so a checkout is expected to add just one.
std::string DrawerTerminal::runCheckout(const std::function<bool()>& inDialogs) {
    cloud::QuerySpec all;
    all.collectionPath = "orders";
    std::set<std::string> before;
    for (const auto& d : db_->query(all)) before.insert(d.id());
    bool done = false;
    [](SalesCheckout* c, bool& flag) -> QCoro::Task<void> {
        co_await c->pay();
        flag = true;
    }(checkout_, done);
    if (!inDialogs()) return {};
    // The comma operator records the reason through fail() and then yields the empty id the caller
    // tests for.
    if (!testsupport::spinUntil([&] { return done; }, kWait)) return fail("the checkout did not end"), std::string();
    for (const auto& d : db_->query(all))
        if (!before.contains(d.id())) return d.id();
    return fail("no new order"), std::string();
}

// The count dialogs of a cash payment: the cash handed over, then (when there is change) the change counted
// back, which must be exactly what the dialog asks for.
bool DrawerTerminal::countCash(const CashBreakdown& in, const CashBreakdown& out) {
    auto plusOf = [](const CashDenomination& d) { return QStringLiteral("CountPlus_%1").arg(d.label); };
    // Both steps use the same dialog class, so the kind tells the received cash from the change.
    auto* cash =
        visibleDialog<CashCountDialog>([](CashCountDialog* d) { return d->kind() == CashCountDialog::Kind::received; });
    if (!cash) return fail("no cash dialog");
    tapCounts(cash, in, plusOf);
    cash->findChild<QAbstractButton*>("ConfirmButton")->click();
    // With exact cash, such as 100 + 20 + 5 for 125, no change dialog is expected, and waiting for
    // one would use up the whole of kWait.
    if (out == CashBreakdown{}) return true;
    auto* change =
        visibleDialog<CashCountDialog>([](CashCountDialog* d) { return d->kind() == CashCountDialog::Kind::change; });
    if (!change) return fail("no change dialog");
    tapCounts(change, out, plusOf);
    auto* confirm = change->findChild<QAbstractButton*>("ConfirmButton");
    // click() on a disabled button does nothing, so without this check a wrong count would show up
    // only later, as a payment that never ended.
    if (!confirm->isEnabled()) return fail("the change counted is not the change asked for");
    confirm->click();
    return true;
}

// The light payment: keys on its pad (read as dollars when asked), or the card chip when no keys.
bool DrawerTerminal::payInModal(const QString& keys, bool dollars) {
    auto* modal = visibleDialog<LightPaymentModal>();
    if (!modal) return fail("no light payment");
    if (keys.isEmpty()) modal->findChild<QAbstractButton*>("MethodChip_card")->click();
    // The currency is switched before the digits are typed, so the whole amount is entered as
    // dollars.
    if (dollars) modal->pad()->findChild<QAbstractButton*>("NumpadKey_Action")->click();
    // The keys "100" tap NumpadKey_1 and then NumpadKey_0 twice; a point taps NumpadKey_Dot. With
    // no keys the loop does nothing and the card payment is confirmed as it is.
    for (const QChar k : keys)
        modal->pad()
            ->findChild<QAbstractButton*>(k == '.' ? QStringLiteral("NumpadKey_Dot")
                                                   : QStringLiteral("NumpadKey_%1").arg(k))
            ->click();
    modal->findChild<QAbstractButton*>("ConfirmButton")->click();
    return true;
}

// Needs requireCount(true) beforehand, since countCash waits for the count dialogs; payLight and
// payByCard need it off.
std::string DrawerTerminal::payCounted(double total, const CashBreakdown& in, const CashBreakdown& out) {
    cart(total);
    return runCheckout([&] { return countCash(in, out); });
}

std::string DrawerTerminal::payLight(double total, const QString& keys, bool dollars) {
    cart(total);
    return runCheckout([&] { return payInModal(keys, dollars); });
}

std::string DrawerTerminal::payByCard(double total) {
    cart(total);
    return runCheckout([&] { return payInModal({}, false); });
}

// Creates the unpaid order through the sales cubit, with no cart or checkout. The balance equals
// the total, so all of it is left for the orders view to collect. The sale's number is built from
// saleSeq_: at 4 it becomes 5 and gives 1700000000005.
std::string DrawerTerminal::kitchenOrder(double total) {
    Sale s =
        testcloud::counterSale(std::to_string(1700000000000 + ++saleSeq_),
                               {testsupport::build::saleLine("prod-mostrador", "Artículo de mostrador", total, 1)});
    s.type = "Pendiente";
    s.paymentStatus = "pending";
    s.balance = total;
    s.total = total;
    FunctionResult r = testsupport::await(scope_->get<SalesCubit>().createSale(s));
    return isSuccess(r) ? r.get("createdSaleId").stringOr("") : std::string();
}

// ---- the orders view ---------------------------------------------------------------------------------------

OrdersPosPage* DrawerTerminal::showOrders() {
    auto* page = new OrdersPosPage;
    nav_->push(page);
    testsupport::spinUntil([&] { return scope_->get<OrderCubit>().is<OrdersLoaded>(); }, kWait);
    return page;
}

void DrawerTerminal::leaveOrders() {
    nav_->pop();
    testsupport::spinUntil([&] { return !nav_->canPop(); }, kWait);
}

// Taps the first visible, enabled button with one of the given names on the order's card; the
// names are alternatives, tried in order. The orders page must be on top, so showOrders comes
// first. The three columns are searched again on each turn, which finds a card that appears or
// moves while waiting.
bool DrawerTerminal::tapCardButton(const std::string& orderId, const QStringList& names) {
    auto* page = dynamic_cast<OrdersPosPage*>(nav_->top());
    if (!page) return fail("the orders view is not shown");
    QAbstractButton* button = nullptr;
    testsupport::spinUntil(
        [&] {
            for (int c = 0; c < 3 && !button; ++c)
                for (OrderCard* card : page->cardsOf(static_cast<ordersview::Column>(c)))
                    if (card->model().order.id == orderId)
                        for (const QString& name : names)
                            for (auto* b : card->findChildren<QAbstractButton*>(name))
                                if (!button && b->isVisible() && b->isEnabled()) button = b;
            return button != nullptr;
        },
        kWait);
    if (!button) return fail("no " + names.join(" or ").toStdString() + " on the order's card");
    button->click();
    return true;
}

// Goes by the status in the store, so an order already finished needs no tap. If the tap fails, &&
// stops there and keeps its message instead of the one about finishing.
bool DrawerTerminal::finishedOrFinish(const std::string& orderId) {
    if (order(orderId).get("status").stringOr("") == "finished") return true;
    return tapCardButton(orderId, {"finishOrderButton"}) &&
           (testsupport::spinUntil([&] { return order(orderId).get("status").stringOr("") == "finished"; }, kWait) ||
            fail("the order was not finished"));
}

// An order that does not exist gives an empty map, so callers reading a field get their own
// fallback, such as an empty status.
cloud::Map DrawerTerminal::order(const std::string& orderId) {
    auto data = db_->get("orders/" + orderId);
    return data ? *data : cloud::Map{};
}

// The order's payment from its card: finished first when it is still in the kitchen, then paid through the
// dialogs; true once the function recorded it.
bool DrawerTerminal::payFromCard(const std::string& orderId, bool counted, const std::function<bool()>& inDialogs) {
    requireCount(counted);
    cloud::QuerySpec payments;
    payments.collectionPath = "order-payments";
    payments.filters.push_back({"orderId", cloud::Op::Eq, orderId});
    // Counted beforehand because an order can be paid in parts: when the first part is stored this
    // is 1, and the second payment is awaited as the 2nd row.
    const std::size_t before = db_->query(payments).size();
    showOrders();
    // The chain stops at the first step that fails, so error holds that step's reason. leaveOrders
    // then runs either way, and the next step starts from the home screen.
    const bool ok = finishedOrFinish(orderId) && tapCardButton(orderId, {"payOrderButton"}) && inDialogs() &&
                    (testsupport::spinUntil([&] { return db_->query(payments).size() == before + 1; }, kWait) ||
                     fail("the payment was not recorded"));
    leaveOrders();
    return ok;
}

bool DrawerTerminal::payOrderCounted(const std::string& orderId, const CashBreakdown& in, const CashBreakdown& out) {
    return payFromCard(orderId, true, [&] { return countCash(in, out); });
}

bool DrawerTerminal::payOrderLight(const std::string& orderId, const QString& keys, bool dollars) {
    return payFromCard(orderId, false, [&] { return payInModal(keys, dollars); });
}

// Cancels from the order's card and waits until the store shows it cancelled. The money returned
// is not checked here; refundedCents reads it afterwards.
bool DrawerTerminal::cancelWithRefund(const std::string& orderId) {
    showOrders();
    bool ok = tapCardButton(orderId, {"cancelPaidOrderButton", "cancelOrderButton"});
    // The dialog is awaited only if the button was tapped, which saves a pointless wait of kWait
    // after a failed tap.
    QDialog* d =
        ok ? visibleDialog<QDialog>([](QDialog* x) { return x->objectName() == "CancelOrderDialog"; }) : nullptr;
    if (d) {
        d->findChild<QAbstractButton*>("cancelReasonChip_2")->click();  // "Devolución normal"
        d->findChild<QAbstractButton*>("confirmCancelButton")->click();
    } else {
        // When the tap itself failed, ok is already false and fail() is not called, so the earlier
        // message survives.
        ok = ok && fail("no cancel dialog");
    }
    ok = ok &&
         (testsupport::spinUntil([&] { return order(orderId).get("status").stringOr("") == "cancelled"; }, kWait) ||
          fail("the order was not cancelled"));
    leaveOrders();
    return ok;
}

// Adds up the order's refund movements and leaves out others with the same orderRef, such as the
// sale's own. A refund of 114 pesos gives 11400, and an order with none gives 0.
std::int64_t DrawerTerminal::refundedCents(const std::string& orderId) {
    cloud::QuerySpec q;
    q.collectionPath = "register-transactions";
    q.filters.push_back({"orderRef", cloud::Op::Eq, orderId});
    std::int64_t total = 0;
    for (const auto& row : db_->query(q))
        if (row.get("type").stringOr("") == "refund") total += cents(row.get("amount"));
    return total;
}

}  // namespace drawer
