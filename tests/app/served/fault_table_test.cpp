// The fault table: every operation that records money or cash, started by the cashier while the branch
// network fails as a real one does — the answer lost after the server committed, the call refused before
// it was handled, the server hung — with one address listed or two, on both stores. Each row must end
// recorded exactly once, with the terminal showing the recorded result within the operation's deadline.
#include "cloud/value_json.h"
#include "fault_table.h"
#include "features/cajas/presentation/pages/register_details_widget.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "localcloud/conformance/store_targets.h"
#include "services/functions_client.h"
#include "support/entity_builders.h"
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
struct Screen {
    std::shared_ptr<std::optional<QString>> shown = std::make_shared<std::optional<QString>>();
    std::unique_ptr<QWidget> window;  // the screen the cashier works on, when the operation has one
};

const QString kDone = QStringLiteral("✓");  // a flow without a screen of its own went through

struct Operation {
    const char* name;
    std::function<void(Branch&)> prepare;
    std::function<void(Branch&, Screen&)> start;
    // How many times the store holds what the operation records.
    std::function<int(Branch&)> recorded;
    QString expected;  // what the terminal shows once it is recorded
    // Whether the first of its calls was committed (the answer to lose); none: recorded at least once.
    std::function<bool(Branch&)> committed = {};
};

int countWhere(Branch& b, const char* collection, const char* field, const std::string& value) {
    cloud::QuerySpec q;
    q.collectionPath = collection;
    q.filters.push_back({field, cloud::Op::Eq, value});
    return static_cast<int>(b.store().query(q).size());
}

FirebaseSalesRepo salesRepo() {
    return FirebaseSalesRepo([] { return FunctionsClient::signedInIdToken(); }, [] { return QStringLiteral("clave"); });
}

// A function result as the terminal reads it: kDone when it went through, else its message.
QString shownOf(const FunctionResult& r) {
    if (r.get("success").isBool() && r.get("success").asBool()) return kDone;
    return QString::fromStdString(r.message().value_or("(sin mensaje)"));
}

const std::string kSaleId = "1717000000777";

Sale kitchenSale() {
    Sale s;
    s.id = kSaleId;
    s.orgId = "org-demo";
    s.branchId = "suc-centro";
    s.cajaId = "caja-1";
    s.type = "Pendiente";
    s.products = {testsupport::build::saleLine("p-1", "Hamburguesa", 89.0, 1)};
    s.total = 89.0;
    s.balance = 89.0;
    s.paymentStatus = "pending";
    s.tableOrCustomerName = "Mesa 3";
    s.timestamp = corvane::DateTime::now();
    return s;
}

cloud::Map cardPayment(const std::string& orderId, double amount) {
    return cloud::Map{{"orgId", "org-demo"},     {"branchId", "suc-centro"}, {"saleId", orderId},
                      {"registerId", "caja-1"},  {"amount", amount},         {"paymentForm", "04"},
                      {"paymentMethod", "card"}, {"cardType", "debit"},      {"referenceNumber", cloud::Value()}};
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

const std::vector<Operation>& operations() {
    static const std::vector<Operation> table{
        {"RegisterOperation", [](Branch&) {},
         [](Branch&, Screen& screen) {
             RegisterDetailsWidget* panel = registerPanel(screen);
             for (const char* key : {"NumpadKey_5", "NumpadKey_00"})
                 QTest::mouseClick(panel->findChild<QPushButton*>(key), Qt::LeftButton);
             for (auto* open : panel->findChildren<QPushButton*>("RegisterOpenButton"))
                 if (open->isVisible()) QTest::mouseClick(open, Qt::LeftButton);
         },
         [](Branch& b) { return countWhere(b, "register-sessions", "registerId", "caja-1"); },
         QStringLiteral("Caja abierta correctamente.")},
        {"KitchenOrder", [](Branch&) {},
         [](Branch&, Screen& screen) {
             detach(screen, []() -> QCoro::Task<QString> {
                 FirebaseSalesRepo repo = salesRepo();
                 Sale sale = kitchenSale();
                 co_return shownOf(co_await repo.createSale(std::move(sale)));
             }());
         },
         [](Branch& b) { return countWhere(b, "orders", "clientSaleId", kSaleId); }, kDone},
        {"SaleWithPayment", [](Branch&) {},
         [](Branch&, Screen& screen) {
             detach(screen, []() -> QCoro::Task<QString> {
                 FirebaseSalesRepo repo = salesRepo();
                 Sale order = kitchenSale();
                 const FunctionResult sale = co_await repo.createSale(std::move(order));
                 if (shownOf(sale) != kDone) co_return shownOf(sale);
                 const std::string orderId = sale.get("sale_id").stringOr("");
                 cloud::Map payment = cardPayment(orderId, 89.0);
                 co_return shownOf(co_await repo.createPayment(std::move(payment)));
             }());
         },
         [](Branch& b) {
             cloud::QuerySpec q;
             q.collectionPath = "orders";
             q.filters.push_back({"clientSaleId", cloud::Op::Eq, kSaleId});
             const auto orders = b.store().query(q);
             // The sale counts once only with its one payment beside it.
             int payments = 0;
             for (const auto& o : orders) payments += countWhere(b, "order-payments", "orderId", o.id());
             return payments == static_cast<int>(orders.size()) ? payments : -1;
         },
         kDone,
         // The answer lost is the sale's, the one whose retry used to make a second sale.
         [](Branch& b) { return countWhere(b, "orders", "clientSaleId", kSaleId) > 0; }},
        {"OrdersViewPayment", [](Branch&) {},
         [](Branch&, Screen& screen) {
             detach(screen, []() -> QCoro::Task<QString> {
                 FirebaseSalesRepo repo = salesRepo();
                 cloud::Map payment = cardPayment("o-1", 40.0);
                 co_return shownOf(co_await repo.createPayment(std::move(payment)));
             }());
         },
         [](Branch& b) { return countWhere(b, "order-payments", "orderId", "o-1"); }, kDone},
        {"Cancellation", [](Branch&) {},
         [](Branch&, Screen& screen) {
             detach(screen, []() -> QCoro::Task<QString> {
                 FirebaseSalesRepo repo = salesRepo();
                 // Built first: GCC 12 mishandles a braced temporary inside co_await.
                 cloud::Map cancellation{{"action", "cancel"}, {"saleId", "o-1"}, {"cancelReason", "No recogió"}};
                 co_return shownOf(co_await repo.cancelSale(std::move(cancellation)));
             }());
         },
         [](Branch& b) {
             const auto order = b.store().get("orders/o-1");
             return order && order->get("status").stringOr("") == "cancelled" ? 1 : 0;
         },
         kDone},
    };
    return table;
}

struct Row {
    std::string store;
    std::size_t operation;
    Addresses addresses;
    Fault fault;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.store << " " << operations()[r.operation].name << " " << (r.addresses == Addresses::One ? 1 : 2) << " "
        << name(r.fault);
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

TEST_P(FaultTable, RecordedOnceAndShownWithinTheDeadline) {
    const Row& row = GetParam();
    const Operation& op = operations()[row.operation];
    Branch branch(storeAddress(), row.addresses, row.fault);
    op.prepare(branch);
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
                committed = op.committed ? op.committed(branch) : op.recorded(branch) > 0;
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
    EXPECT_EQ(op.recorded(branch), 1);
}

// No answer within the deadline: the cashier reads that the opening may or may not have been recorded.
// "Abrir Caja" again, once the server is back, carries the same key: the function answers with what it
// recorded (a new key would get "La caja ya tiene una sesión abierta.").
class UnknownOutcome : public remotetest::OnEachStore {};

TEST_P(UnknownOutcome, ARetryOfTheSameOpeningIsRecordedOnce) {
    Branch branch(storeAddress(), Addresses::One, Fault::Hung);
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
        for (std::size_t op = 0; op < operations().size(); ++op)
            for (Addresses a : {Addresses::One, Addresses::Two})
                for (Fault f : {Fault::LostAfterCommit, Fault::RefusedBeforeHandled, Fault::Hung})
                    out.push_back(Row{store, op, a, f});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(rows()), [](const auto& info) {
    const Row& r = info.param;
    return r.store + "_" + operations()[r.operation].name + "_" +
           (r.addresses == Addresses::One ? "OneAddress" : "TwoAddresses") + "_" + name(r.fault);
});

INSTANTIATE_TEST_SUITE_P(Stores, UnknownOutcome, ::testing::ValuesIn(conformance::storeKinds()), remotetest::storeName);

}  // namespace
