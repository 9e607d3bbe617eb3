// The fault table: every operation that records money or cash, started by the cashier while the branch
// network fails as a real one does — the answer lost after the server committed, the call refused before
// it was handled, the server hung — with one address listed or two, on both stores. Each row must end
// recorded exactly once, with the terminal showing the recorded result within the operation's deadline.
#include "cloud/value_json.h"
#include "fault_table.h"
#include "features/cajas/presentation/pages/register_details_widget.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/domain/order_operations.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/services/checkout_flow.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "localcloud/conformance/store_targets.h"
#include "services/functions_client.h"
#include "support/app_style.h"
#include "support/entity_builders.h"
#include "support/screens.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <optional>

using namespace faulttable;

namespace {

// What one row's operation left on the terminal: none while it waits. Shared with the flow, which may
// end after a failed row has gone.
struct Counter;
struct Screen {
    std::shared_ptr<std::optional<QString>> shown = std::make_shared<std::optional<QString>>();
    std::unique_ptr<QWidget> window;   // the screen the cashier works on, when the operation has one
    std::shared_ptr<Counter> counter;  // the checkout the operation runs on, when it is a cart's
};

const QString kDone = QStringLiteral("✓");  // a flow without a screen of its own went through

struct Operation {
    const char* name;
    std::function<void(FaultyBranch&, Screen&)> start;
    // How many times the store holds what the operation records (-1: recorded incompletely).
    std::function<int(FaultyBranch&)> recorded;
    QString expected;  // what the terminal shows once it is recorded
    // How many times the store holds what the first of its calls records (the answer to lose); none: as
    // `recorded`.
    std::function<int(FaultyBranch&)> firstCall = {};
    // What else must hold once it is shown (the cart keeps what was added meanwhile).
    std::function<void(Screen&)> check = {};
};

int countWhere(FaultyBranch& b, const char* collection, const char* field, const std::string& value) {
    cloud::QuerySpec q;
    q.collectionPath = collection;
    q.filters.push_back({field, cloud::Op::Eq, value});
    return static_cast<int>(b.store().query(q).size());
}

FirebaseSalesRepo salesRepo() {
    return FirebaseSalesRepo([] { return FunctionsClient::signedInIdToken(); }, [] { return QStringLiteral("clave"); });
}

// The orders view's card payment of an order's balance, at caja-1.
PaymentRequest cardPayment(const std::string& orderId, double amount) {
    PaymentRequest p;
    p.orgId = "org-demo";
    p.branchId = "suc-centro";
    p.saleId = orderId;
    p.registerId = "caja-1";
    p.amount = amount;
    p.paymentForm = "04";
    p.paymentMethod = "card";
    p.cardType = "debit";
    p.keys = PaymentRequest::Keys::onlyKnown;
    return p;
}

// Runs a flow without a screen of its own, putting what it ends with in screen.shown.
void detach(Screen& screen, QCoro::Task<QString> flow) {
    [](std::shared_ptr<std::optional<QString>> shown, QCoro::Task<QString> f) -> QCoro::Task<void> {
        *shown = co_await std::move(f);
    }(screen.shown, std::move(flow));
}

// The register panel of caja-1 on a screen, closed, with the opening cash typed.
RegisterDetailsWidget* registerPanel(Screen& screen) {
    screen.window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(screen.window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* nav = new viewkit::Navigator(screen.window.get());
    nav->setHome(new QWidget);
    column->addWidget(nav);
    screen.window->resize(1280, 720);
    screen.window->show();
    auto* host = viewkit::SnackBarHost::of(screen.window.get());
    QObject::connect(host, &viewkit::SnackBarHost::shown, host, [shown = screen.shown](QFrame* bar) {
        if (auto* label = bar->findChild<QLabel*>("SnackBarMessage")) *shown = label->text();
    });
    RegisterDetailsConfig c;
    c.registerId = "caja-1";
    c.orgId = "org-demo";
    c.branchId = "suc-centro";
    c.employeeId = "EMP-0001";
    c.exchangeRate = 17.5;
    auto* panel = new RegisterDetailsWidget(c);
    nav->push(panel);
    EXPECT_TRUE(testsupport::spinUntil([&] { return panel->currentView() == "closed"; }, 10s));
    return panel;
}

// The sales screen's checkout without its widgets, wired as the registry wires it, for the cashier of
// caja-1: the cart, the sales state holder over the functions, the order list's repository, the flow.
struct Counter {
    static TerminalContext context() {
        TerminalContext ctx;
        AppUser user;
        user.uid = "cajero";
        user.name = "Ana";
        user.orgId = "org-demo";
        user.branchId = "suc-centro";
        user.cajaId = "caja-1";
        user.employeerId = "EMP-0001";
        ctx.user = user;
        ctx.cashRegisterId = "caja-1";
        Caja register1;
        register1.id = "caja-1";
        register1.orgId = "org-demo";
        register1.branchId = "suc-centro";
        register1.isCash = true;
        ctx.registers = std::vector<Caja>{register1};
        return ctx;
    }

    FirebaseSalesRepo repo = salesRepo();
    SalesCubit sales{repo};
    CartCubit cart;
    FirebaseOrderRepo orders;
    CheckoutFlow flow{{&sales, &cart, &orders, [] { return context(); }}};
    OrderOperations orderOperations{sales};
};

// Runs an operation on the terminal's state holders, putting what the cashier reads when it ends in
// screen.shown.
void startOnTheTerminal(Screen& screen, QCoro::Task<QString> (*operation)(std::shared_ptr<Counter> counter)) {
    if (!screen.counter) screen.counter = std::make_shared<Counter>();
    detach(screen, operation(screen.counter));
}

QString shownOf(const CheckoutOutcome& o) {
    if (o.kind == CheckoutOutcome::Kind::recorded) return kDone;
    return QStringLiteral("outcome %1: %2").arg(static_cast<int>(o.kind)).arg(QString::fromStdString(o.message));
}

QString shownOf(const OrderOperationOutcome& o) {
    if (o.kind == OrderOperationOutcome::Kind::recorded) return kDone;
    return QStringLiteral("outcome %1: %2").arg(static_cast<int>(o.kind)).arg(QString::fromStdString(o.message));
}

// A cart of one burger at the counter; once the operation is out, the cashier adds a soda for the next
// customer, which must still be in the cart when the operation is recorded.
void startAtTheCounter(Screen& screen, QCoro::Task<QString> (*operation)(std::shared_ptr<Counter> counter)) {
    screen.counter = std::make_shared<Counter>();
    screen.counter->cart.addToCart(testsupport::build::product("p-1", "Hamburguesa", 89.0), {});
    startOnTheTerminal(screen, operation);
    screen.counter->cart.addToCart(testsupport::build::product("p-2", "Refresco", 25.0), {});
}

void expectTheNextCustomersSoda(Screen& screen) {
    const auto& items = screen.counter->cart.state().items;
    ASSERT_EQ(items.size(), 1u) << "the cart lost what was added meanwhile, or kept what was sent";
    EXPECT_EQ(items[0]->product.id, "p-2");
    EXPECT_EQ(items[0]->quantity, 1);
}

// The counter's orders for that table or customer, and whether each has its one payment (-1 if not).
int countersOrders(FaultyBranch& b, const std::string& table, bool withPayments) {
    cloud::QuerySpec q;
    q.collectionPath = "orders";
    q.filters.push_back({"tableOrCustomerName", cloud::Op::Eq, table});
    int orders = 0, payments = 0;
    for (const auto& o : b.store().query(q)) {
        ++orders;
        payments += countWhere(b, "order-payments", "orderId", o.id());
    }
    if (withPayments && payments != orders) return -1;
    return orders;
}

const std::vector<Operation>& operations() {
    static const std::vector<Operation> table{
        {"RegisterOperation",
         [](FaultyBranch&, Screen& screen) {
             RegisterDetailsWidget* panel = registerPanel(screen);
             for (const char* key : {"NumpadKey_5", "NumpadKey_00"})
                 QTest::mouseClick(panel->findChild<QPushButton*>(key), Qt::LeftButton);
             for (auto* open : panel->findChildren<QPushButton*>("RegisterOpenButton"))
                 if (open->isVisible()) QTest::mouseClick(open, Qt::LeftButton);
         },
         [](FaultyBranch& b) { return countWhere(b, "register-sessions", "registerId", "caja-1"); },
         QStringLiteral("Caja abierta correctamente.")},
        {"KitchenOrder",
         [](FaultyBranch&, Screen& screen) {
             startAtTheCounter(screen, [](std::shared_ptr<Counter> c) -> QCoro::Task<QString> {
                 SaleChoices choices;
                 choices.tableOrCustomerName = "Mesa 3";
                 co_return shownOf(co_await c->flow.sendToKitchen(std::move(choices)));
             });
         },
         [](FaultyBranch& b) { return countersOrders(b, "Mesa 3", false); },
         kDone,
         {},
         expectTheNextCustomersSoda},
        {"SaleWithPayment",
         [](FaultyBranch&, Screen& screen) {
             startAtTheCounter(screen, [](std::shared_ptr<Counter> c) -> QCoro::Task<QString> {
                 LightSaleArgs card;
                 card.cardType = "debit";
                 card.total = 89.0;
                 card.paymentForm = "28";
                 card.paymentMethod = "card";
                 card.saleType = "Tarjeta";
                 card.tableOrCustomerName = "Mesa 7";
                 co_return shownOf(co_await c->flow.sellLight(SaleChoices{}, std::move(card)));
             });
         },
         [](FaultyBranch& b) { return countersOrders(b, "Mesa 7", true); }, kDone,
         // The answer lost is the sale's, the one whose retry used to make a second sale.
         [](FaultyBranch& b) { return countersOrders(b, "Mesa 7", false); }, expectTheNextCustomersSoda},
        {"OrdersViewPayment",
         [](FaultyBranch&, Screen& screen) {
             startOnTheTerminal(screen, [](std::shared_ptr<Counter> c) -> QCoro::Task<QString> {
                 OrderPayment payment;
                 payment.request = cardPayment("o-1", 40.0);
                 co_return shownOf(co_await c->orderOperations.pay(std::move(payment)));
             });
         },
         [](FaultyBranch& b) { return countWhere(b, "order-payments", "orderId", "o-1"); }, kDone},
        {"Cancellation",
         [](FaultyBranch&, Screen& screen) {
             startOnTheTerminal(screen, [](std::shared_ptr<Counter> c) -> QCoro::Task<QString> {
                 SaleCancellationRequest cancellation;
                 cancellation.saleId = "o-1";
                 cancellation.cancelReason = "No recogió";
                 cancellation.currentRegisterId = "caja-1";
                 cancellation.cancelledById = "EMP-0001";
                 cancellation.cancelledByName = "Ana";
                 co_return shownOf(co_await c->orderOperations.cancel(std::move(cancellation)));
             });
         },
         [](FaultyBranch& b) {
             const auto order = b.store().get("orders/o-1");
             return order && order->get("status").stringOr("") == "cancelled" ? 1 : 0;
         },
         kDone},
    };
    return table;
}

// One branch per store, number of addresses and fault; every operation meets the fault in turn on it.
struct Row {
    std::string store;
    Addresses addresses;
    Fault fault;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.store << " " << (r.addresses == Addresses::One ? 1 : 2) << " " << name(r.fault);
}

class FaultTable : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        if (GetParam().store == "postgresql") {
            if (conformance::postgresServer().empty())
                GTEST_SKIP() << "CORVANE_TEST_POSTGRES is not set (scripts/test.sh starts a throwaway cluster)";
            target_ = std::make_unique<conformance::StoreTarget>("postgresql");
            ASSERT_TRUE(target_->available());
        }
    }
    std::string storeAddress() const { return target_ ? target_->address() : std::string(); }
    std::unique_ptr<conformance::StoreTarget> target_;
};

TEST_P(FaultTable, EveryOperationIsRecordedOnceAndShownWithinItsDeadline) {
    const Row& row = GetParam();
    FaultyBranch branch(storeAddress(), row.addresses, row.fault);
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        const auto firstCall = op.firstCall ? op.firstCall : op.recorded;
        const int before = op.recorded(branch);
        const int firstBefore = firstCall(branch);
        Screen screen;
        branch.arm();
        QElapsedTimer clock;
        clock.start();
        op.start(branch, screen);
        QElapsedTimer sinceCount;
        sinceCount.start();
        bool committed = false;
        testsupport::spinUntil(
            [&] {
                if (!committed && sinceCount.elapsed() >= 50) {
                    committed = firstCall(branch) > firstBefore;
                    sinceCount.restart();
                }
                branch.tick(committed);
                return screen.shown->has_value();
            },
            kDeadline + 10s);
        const auto took = std::chrono::milliseconds(clock.elapsed());
        ASSERT_TRUE(screen.shown->has_value()) << "the terminal showed nothing";
        EXPECT_EQ((*screen.shown)->toStdString(), op.expected.toStdString());
        EXPECT_LE(took, kDeadline) << "shown after " << took.count() << " ms";
        // Calls still on their way (a stopped server's) land before the count.
        branch.healAll();
        testsupport::spinFor(300ms);
        EXPECT_EQ(op.recorded(branch), before + 1);
        if (op.check) op.check(screen);
    }
}

// No answer within the deadline: the cashier reads that the opening may or may not have been recorded.
// "Abrir Caja" again, once the server is back, carries the same key: the function answers with what it
// recorded (a new key would get "La caja ya tiene una sesión abierta.").
class UnknownOutcome : public remotetest::OnEachStore {};

TEST_P(UnknownOutcome, ARetryOfTheSameOpeningIsRecordedOnce) {
    FaultyBranch branch(storeAddress(), Addresses::One, Fault::Hung);
    testsupport::ScopedFunctionLimits shortDeadline(
        {.silentServer = kSilentServer, .call = kDeadline, .registerOperation = 2s, .retryPause = 50ms});
    Screen screen;
    RegisterDetailsWidget* panel = registerPanel(screen);
    auto openRegister = [&] {
        for (const char* key : {"NumpadKey_5", "NumpadKey_00"})
            QTest::mouseClick(panel->findChild<QPushButton*>(key), Qt::LeftButton);
        for (auto* open : panel->findChildren<QPushButton*>("RegisterOpenButton"))
            if (open->isVisible()) QTest::mouseClick(open, Qt::LeftButton);
    };
    branch.arm();
    openRegister();
    ASSERT_TRUE(testsupport::spinUntil([&] { return screen.shown->has_value(); }, 10s));
    EXPECT_TRUE((*screen.shown)->contains("no se sabe si la operación de caja se registró"))
        << (*screen.shown)->toStdString();
    testsupport::spinFor(300ms);  // the notice's entrance
    testsupport::saveScreen(screen.window.get(), QString::fromStdString("register_details_widget_unknown_outcome_" +
                                                                        GetParam() + "_1280x720"));

    // The cashier taps again; the server wakes and handles what it was sent meanwhile.
    screen.shown->reset();
    panel->findChild<QLineEdit*>("RegisterOpeningEntry")->clear();
    openRegister();
    branch.healAll();
    ASSERT_TRUE(testsupport::spinUntil([&] { return screen.shown->has_value(); }, 10s));
    EXPECT_EQ((*screen.shown)->toStdString(), "Caja abierta correctamente.");
    EXPECT_EQ(countWhere(branch, "register-sessions", "registerId", "caja-1"), 1);
}

std::vector<Row> rows() {
    std::vector<Row> out;
    for (const std::string& store : conformance::storeKinds())
        for (Addresses a : {Addresses::One, Addresses::Two})
            for (Fault f : {Fault::LostAfterCommit, Fault::RefusedBeforeHandled, Fault::Hung})
                out.push_back(Row{store, a, f});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(rows()), [](const auto& info) {
    const Row& r = info.param;
    return r.store + "_" + (r.addresses == Addresses::One ? "OneAddress" : "TwoAddresses") + "_" + name(r.fault);
});

INSTANTIATE_TEST_SUITE_P(Stores, UnknownOutcome, ::testing::ValuesIn(conformance::storeKinds()), remotetest::storeName);

}  // namespace
