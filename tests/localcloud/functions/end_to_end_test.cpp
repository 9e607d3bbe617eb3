// A shift at the counter on the real local cloud: the terminal's own clients (sales state holder, register
// operations call, order and register state holders) against the store, the auth provider and the functions
// served over 127.0.0.1, with the live order list and the register readers checked after every step.
#include "features/cajas/data/firebase_register_repo.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/sales/data/firebase_invoice_repo.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "services/functions_client.h"
#include "services/register_orchestrator.h"
#include "support/test_cloud.h"

#include <QProcess>

using namespace std::chrono_literals;

namespace {

// Fixture that drives the terminal's own cubits against the local cloud and then looks at the
// result two ways: through the live order list, and through documents read straight from the
// store. The helpers split the same way. listWhere and orderWhere wait for the watched list to
// catch up, while theoreticalCash recomputes the drawer from sessions and movements. Tests call
// the helpers in the order a shift happens, because each expected balance builds on the one
// before.
class EndToEnd : public ::testing::Test {
protected:
    // The order and register repositories are made here, after the cloud is seeded and the cashier
    // signed in. The cubits take their repositories by reference, so each repository has to exist
    // before its cubit.
    void SetUp() override {
        cloud_.seed();
        cloud_.signIn(cloud_.cashier);
        orderRepo_ = std::make_unique<FirebaseOrderRepo>();
        cajasRepo_ = std::make_unique<FirebaseCajasRepo>();
        orders_ = std::make_unique<OrderCubit>(*orderRepo_);
        cajas_ = std::make_unique<CajaCubit>(*cajasRepo_);
        sales_ = std::make_unique<SalesCubit>(salesRepo_);
    }

    // The live list once it satisfies `pred`.
    const SharedOrders& listWhere(const std::function<bool(const SharedOrders&)>& pred) {
        // Spins for up to 10 seconds, since a write reaches the list some time after the call that
        // caused it has returned. A timeout is recorded but does not stop the test: the caller
        // then gets whatever list is loaded.
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                // A null pointer here means the cubit is in some other state than loaded, which
                // counts as no match yet rather than as a failure.
                auto* loaded = orders_->as<OrdersLoaded>();
                return loaded && pred(loaded->orders);
            },
            10s))
            << "live list never matched";
        // Static because the function returns a reference; a local empty list would be gone by the
        // time the caller reads it.
        static const SharedOrders none;
        auto* loaded = orders_->as<OrdersLoaded>();
        return loaded ? loaded->orders : none;
    }
    // Returns a pointer into the given list, or null when the id is absent, so the list must
    // outlive the use of the result.
    const SaleOrder* find(const SharedOrders& list, const std::string& id) {
        for (const auto& o : list)
            if (o.id == id) return &o;
        return nullptr;
    }
    // Waits until the order is in the live list and satisfies the predicate. The reference may
    // point into the cubit's current state, so read it before awaiting anything else, as a newer
    // list can replace that state.
    const SaleOrder& orderWhere(const std::string& id, const std::function<bool(const SaleOrder&)>& pred) {
        const auto& list = listWhere([&](const SharedOrders& l) {
            auto* o = find(l, id);
            return o && pred(*o);
        });
        // After a timeout the caller gets a default order, so its expectations fail on plain
        // values instead of dereferencing null.
        static const SaleOrder none;
        auto* o = find(list, id);
        return o ? *o : none;
    }

    // Sends one register operation and waits for it. Without a token the orchestrator's default
    // provider is used; with one, the call is made as that user while the cashier stays signed in.
    // A refusal becomes a test failure, and the test goes on.
    void registerOp(cloud::Map payload, const std::string& token = {}) {
        RegisterOrchestrator::TokenProvider tokens = nullptr;
        if (!token.empty())
            tokens = [token]() -> QCoro::Task<std::optional<QString>> { co_return QString::fromStdString(token); };
        // The constructor that takes a token provider also wants an endpoint, so a default
        // orchestrator is made just to supply the usual one.
        RegisterOrchestrator op =
            tokens ? RegisterOrchestrator(RegisterOrchestrator().endpoint(), tokens) : RegisterOrchestrator();
        try {
            testsupport::await(op.update(std::move(payload)));
        } catch (const RegisterOrchestratorException& e) {
            ADD_FAILURE() << "register operation refused: " << e.message;
        }
    }
    // The employee named in the payload is separate from the token that authenticates the call, so
    // steps taken as the supervisor must pass both EMP-0002 and the supervisor's token.
    static cloud::Map op(const std::string& action, const std::string& registerId, const std::string& employee,
                         cloud::Map extra = {}) {
        return testcloud::registerPayload(action, registerId, employee, std::move(extra));
    }

    // Recomputes the pesos the open session should hold, using the ledger functions on documents
    // read from the store, so it does not depend on any cubit having refreshed. Movements are
    // scoped by the session's opening time. Returns -1 when the register has no open session, a
    // value the test also uses to confirm the close.
    double theoreticalCash(const std::string& registerId) {
        auto session = registers::openSessionOf(
            registers::sessionsOf(cloud_.docs("register-sessions", {{"registerId", cloud::Op::Eq, registerId}})));
        if (!session) return -1;
        return registers::theoreticalCash(
            *session,
            registers::scopeToSession(registers::transactionsNewestFirst(registers::movementsOf(cloud_.docs(
                                          "register-transactions", {{"registerId", cloud::Op::Eq, registerId}}))),
                                      session->openedAt));
    }
    // Reads the register through its cubit, as the terminal's screens would, and so fetches afresh
    // on every call. An empty result makes at(0) throw, which ends the test.
    Caja register_(const std::string& id) {
        testsupport::await(cajas_->fetchCajasByCajaId(id));
        auto* loaded = cajas_->as<CajaLoaded>();
        EXPECT_TRUE(loaded);
        return loaded ? loaded->cajas.at(0) : Caja{};
    }

    // The total goes into both the single burger line and the sale, so the two agree. Payment
    // fields are left to the caller.
    Sale baseSale(const std::string& id, double total) {
        Sale s = testcloud::counterSale(id, {testcloud::burgerLine(total, 1)});
        s.total = total;
        return s;
    }

    // Declared first so that it is built before the repositories and cubits and destroyed after
    // them.
    testcloud::LocalCloud cloud_;
    // The public Web API key every installation ships travels with cancellations; any text does here.
    FirebaseSalesRepo salesRepo_{[] { return FunctionsClient::currentIdToken(); },
                                 [] { return QString("web-api-key"); }};
    // Repositories come before the cubits that refer to them; members are destroyed in reverse
    // order, so no cubit outlives its repository.
    std::unique_ptr<FirebaseOrderRepo> orderRepo_;
    std::unique_ptr<FirebaseCajasRepo> cajasRepo_;
    std::unique_ptr<OrderCubit> orders_;
    std::unique_ptr<CajaCubit> cajas_;
    std::unique_ptr<SalesCubit> sales_;
};

}  // namespace

// One shift whose caja-1 balance is checked after each step: 500 at opening, 678 after the 178
// sale, 767 after the 89 payment, unchanged by the card, 589 after the cancellation, 489 after the
// transfer, then closed at 480.
TEST_F(EndToEnd, AShiftAtTheCounter) {
    orders_->watchOrdersByBranchId("suc-centro");
    // Waits for the first, empty load, so the orders seen later are known to have arrived through
    // the running watch.
    EXPECT_TRUE(listWhere([](const auto& l) { return l.empty(); }).empty());

    // Open the register with 500 pesos.
    registerOp(op("open", "caja-1", "EMP-0001",
                  {{"baseCashMXN", 500.0},
                   {"baseCashUSD", 0.0},
                   {"exchangeRateUsed", 17.5},
                   {"deviceLocation", cloud::Map{{"latitude", 25.67}, {"longitude", -100.31}}}}));
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 500.0);

    // A counted-cash sale: 178 paid with a 200 bill, 22 back.
    Sale counted = baseSale("1700000001001", 178.0);
    counted.type = "Efectivo";
    counted.totalPaid = 178.0;
    counted.cashReceived = 200.0;
    counted.cashChange = 22.0;
    counted.paymentMethod = "cash";
    counted.paymentForm = "01";
    // The counts match the amounts: one 200 bill in, and 20 + 2 = 22 back, which leaves the 178
    // charged.
    counted.cashBreakdown = CashBreakdown{.bill200 = 1};
    counted.cashChangeBreakdown = CashBreakdown{.bill20 = 1, .coin2 = 1};
    FunctionResult r = testsupport::await(sales_->createSale(counted));
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    const std::string countedId = r.get("createdSaleId").asString();
    const SaleOrder& c1 = orderWhere(countedId, [](const SaleOrder&) { return true; });
    EXPECT_EQ(c1.orderNumber, 1);
    EXPECT_EQ(c1.status, "pending");
    EXPECT_DOUBLE_EQ(c1.outstandingBalance(), 0.0);
    EXPECT_EQ(c1.changeBreakdown, (CashBreakdown{.bill20 = 1, .coin2 = 1}));
    // 500 + 178: the drawer gains what was charged, not the 200 handed over.
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 678.0);
    EXPECT_EQ(register_("caja-1").cashBreakdown->bill200, 1);

    // A light-payment sale: a pending kitchen-only order, then its cash payment.
    Sale light = baseSale("1700000001002", 89.0);
    light.type = "Pendiente";
    light.paymentStatus = "pending";
    light.balance = 89.0;
    light.paymentMethod = "cash";
    light.paymentForm = "01";
    light.cashReceived = 100.0;
    light.cashChange = 11.0;
    light.printKitchenOnly = true;
    r = testsupport::await(sales_->createSale(light));
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    const std::string lightId = r.get("createdSaleId").asString();
    EXPECT_DOUBLE_EQ(orderWhere(lightId, [](const SaleOrder&) { return true; }).outstandingBalance(), 89.0);
    // The null breakdowns mean no bills were counted, so the payment rests on the amounts alone:
    // 100 received less 11 of change is 89.
    r = testsupport::await(sales_->createPayment(cloud::Map{{"orgId", "org-demo"},
                                                            {"branchId", "suc-centro"},
                                                            {"saleId", lightId},
                                                            {"registerId", "caja-1"},
                                                            {"amount", 89.0},
                                                            {"paymentForm", "01"},
                                                            {"paymentMethod", "cash"},
                                                            {"cashReceived", 100.0},
                                                            {"changeGiven", 11.0},
                                                            {"cardType", cloud::Value()},
                                                            {"referenceNumber", cloud::Value()},
                                                            {"cashBreakdown", cloud::Value()},
                                                            {"changeBreakdown", cloud::Value()}}));
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    // The order is already in the list as pending, so waiting for its id would return the old
    // version; the predicate waits for the paid one.
    const SaleOrder& l1 = orderWhere(lightId, [](const SaleOrder& o) { return o.paymentStatus == "paid"; });
    EXPECT_TRUE(l1.printKitchenOnly);
    EXPECT_DOUBLE_EQ(l1.totalPaid, 89.0);
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 767.0);

    // A kitchen order with cents, paid later by card from the orders view.
    Sale kitchen = baseSale("1700000001003", 25.5);
    kitchen.type = "Pendiente";
    kitchen.paymentStatus = "pending";
    kitchen.balance = 25.5;
    kitchen.tableOrCustomerName = "Mesa 4";
    kitchen.isTakeaway = true;
    r = testsupport::await(sales_->createSale(kitchen));
    ASSERT_TRUE(isSuccess(r));
    const std::string kitchenId = r.get("createdSaleId").asString();
    const SaleOrder& k1 = orderWhere(kitchenId, [](const SaleOrder&) { return true; });
    EXPECT_EQ(k1.tableOrCustomerName, "Mesa 4");
    EXPECT_DOUBLE_EQ(k1.outstandingBalance(), 25.5);
    EXPECT_EQ(k1.orderNumber, 3);
    r = testsupport::await(sales_->createPayment(cloud::Map{{"orgId", "org-demo"},
                                                            {"branchId", "suc-centro"},
                                                            {"saleId", kitchenId},
                                                            {"registerId", "caja-1"},
                                                            {"amount", 25.5},
                                                            {"paymentForm", "04"},
                                                            {"paymentMethod", "card"},
                                                            {"changeGiven", 0.0},
                                                            {"cardType", "credit"},
                                                            {"referenceNumber", "V-778"}}));
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    EXPECT_DOUBLE_EQ(
        orderWhere(kitchenId, [](const SaleOrder& o) { return o.paymentStatus == "paid"; }).outstandingBalance(), 0.0);
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 767.0);  // card money is not drawer cash

    // Finish the light sale from the orders view.
    testsupport::await(orders_->updateOrderStatus(lightId));
    EXPECT_TRUE(
        isCompletedOrderStatus(orderWhere(lightId, [](const SaleOrder& o) { return o.status == "finished"; }).status));

    // Cancel the counted-cash sale: its 178 leave the drawer again.
    r = testsupport::await(
        sales_->cancelSale(cloud::Map{{"action", "cancel"},
                                      {"saleId", countedId},
                                      {"cancelReason", "Devolución normal"},
                                      {"reverseCash", true},
                                      {"reverseStock", true},
                                      {"currentRegisterId", "caja-1"},
                                      {"cancelledBy", cloud::Map{{"id", "EMP-0001"}, {"name", "Ana Demo"}}}}));
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    EXPECT_TRUE(isCancelledOrderStatus(
        orderWhere(countedId, [](const SaleOrder& o) { return isCancelledOrderStatus(o.status); }).status));
    // 767 - 178 = 589, which is the 500 opening plus the light sale's 89.
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 589.0);

    // Invoice the kitchen order.
    FirebaseInvoiceRepo invoices;
    const cloud::Map invoice = testsupport::await(invoices.createInvoice("cli-0001", "G03", kitchenId, "04", "PUE"));
    const std::string invoiceId = invoice.get("data")["invoiceId"].asString();
    // The invoice is created by a separate repository, so the order learns of it through the
    // store; the wait is for the link to show up in the live list.
    EXPECT_EQ(orderWhere(kitchenId, [](const SaleOrder& o) { return o.invoiceId.has_value(); }).invoiceId, invoiceId);

    // Send 100 pesos to the hub; the supervisor approves them there.
    const std::string supervisorToken = cloud_.tokenOf(cloud_.supervisor);
    // The hub needs an open session of its own, or theoreticalCash would answer -1 for it below.
    registerOp(op("open", "hub-1", "EMP-0002", {{"baseCashMXN", 0.0}}), supervisorToken);
    registerOp(op("transfer-create", "caja-1", "EMP-0001",
                  {{"originCajaId", "caja-1"},
                   {"destinationCajaId", "hub-1"},
                   {"amount", 100.0},
                   {"notes", "Corte parcial acumulado hacia caja concentradora"},
                   {"cashBreakdown", cloud::Map{{"bill100", 1}}}}));
    const auto pending = cloud_.docs(
        "register-transfers", {{"destinationCajaId", cloud::Op::Eq, "hub-1"}, {"status", cloud::Op::Eq, "pending"}});
    // Fatal, because the transfer's id is taken from pending[0] to post it.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].get("fromRegister")["name"].asString(), "Caja 1");
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 589.0);  // nothing moves while it waits
    registerOp(op("transfer-post", "hub-1", "EMP-0002", {{"transferId", pending[0].id()}}), supervisorToken);
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 489.0);
    EXPECT_DOUBLE_EQ(theoreticalCash("hub-1"), 100.0);

    // Count and close: 489 expected, 480 counted.
    registerOp(op(
        "balance", "caja-1", "EMP-0001",
        {{"exchangeRateUsed", 17.5},
         {"reported", cloud::Map{{"cashBreakdown", cloud::Map{{"MXN", cloud::Map{{"b1000", 0},
                                                                                 {"b500", 0},
                                                                                 {"b200", 2},
                                                                                 {"b100", 0},
                                                                                 {"b50", 1},
                                                                                 {"b20", 1},
                                                                                 {"coins", 1}}},
                                                              {"USD", cloud::Map{{"b1", 0}}}}}}}}));
    // The breakdown adds up to the stated count: 2 x 200 + 50 + 20 + 10 = 480.
    registerOp(op("close", "caja-1", "EMP-0001",
                  {{"exchangeRateUsed", 17.5},
                   {"deviceLocation", cloud::Map{{"latitude", 25.67}, {"longitude", -100.31}}},
                   {"cashBreakdown", CashBreakdown{.bill200 = 2, .bill50 = 1, .bill20 = 1, .coin10 = 1}.toJson()},
                   {"countedCashMXN", 480.0},
                   {"countedCashUSD", 0.0}}));
    EXPECT_EQ(theoreticalCash("caja-1"), -1);  // no open session any more
    const auto closed = cloud_.docs("register-sessions", {{"registerId", cloud::Op::Eq, "caja-1"}});
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].get("expectedCashMXN").asDouble(), 489.0);
    // Counted less expected, 480 - 489 = -9: a short drawer gives a negative difference.
    EXPECT_EQ(closed[0].get("differenceMXN").asDouble(), -9.0);
    const Caja after = register_("caja-1");
    EXPECT_EQ(after.cashBreakdown, (CashBreakdown{.bill200 = 2, .bill50 = 1, .bill20 = 1, .coin10 = 1}));

    // Every order of the day is still readable, and the list kept all three.
    EXPECT_EQ(listWhere([](const auto& l) { return l.size() == 3; }).size(), 3u);
}

// Two separate processes share the store file and race to claim the same orders while this one
// creates them. Each peer tries every order once, so the printed lines show whether a claim can be
// won twice or not at all.
TEST_F(EndToEnd, TwoTerminalProcessesClaimEveryOrderExactlyOnce) {
    const int orders = 12;
    std::vector<std::unique_ptr<QProcess>> peers;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        // The peer's arguments are the store file, the branch, how many orders to try before
        // exiting, and its own time limit in milliseconds.
        p->start(CLAIM_PEER_PATH, {cloud_.storeFile(), "suc-centro", QString::number(orders), "30000"});
        ASSERT_TRUE(p->waitForStarted());
        // Also stops when the peer has exited, so a failed start is reported at once instead of
        // after 10 seconds. The peer prints "ready" after registering its watch, so both are
        // listening before the first order is created.
        ASSERT_TRUE(testsupport::spinUntil([&] { return p->canReadLine() || p->state() != QProcess::Running; }, 10s));
        ASSERT_EQ(p->readLine().trimmed(), "ready");
        peers.push_back(std::move(p));
    }
    std::vector<std::string> ids;
    for (int i = 0; i < orders; ++i) {
        // The suffix runs from 10 to 21, always two digits, so every id keeps the same length:
        // 1700000002010 up to 1700000002021.
        Sale s = baseSale("17000000020" + std::to_string(10 + i), 25.0);
        s.type = "Pendiente";
        s.paymentStatus = "pending";
        FunctionResult r = testsupport::await(sales_->createSale(s));
        ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
        ids.push_back(r.get("createdSaleId").asString());
    }
    std::map<std::string, int> claims;
    int lost = 0;
    for (auto& p : peers) {
        // Longer than the peer's own 30 seconds, so a peer that never sees all the orders ends by
        // itself and shows up as exit code 3 below.
        ASSERT_TRUE(testsupport::spinUntil([&] { return p->state() == QProcess::NotRunning; }, 40s));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            // The prefix with its space is 8 characters, hence mid(8) for the id. Any other
            // non-blank line, such as a peer's "error" or "listerror", fails the test.
            if (line.startsWith("claimed "))
                ++claims[line.mid(8).trimmed().toStdString()];
            else if (line.startsWith("lost "))
                ++lost;
            else if (!line.trimmed().isEmpty())
                ADD_FAILURE() << line.toStdString();
        }
    }
    // Has to come before the loop below, because claims[id] inserts a zero entry for an id nobody
    // claimed and would change the size.
    EXPECT_EQ(claims.size(), ids.size());
    for (const auto& id : ids) EXPECT_EQ(claims[id], 1) << id;
    // Two peers make 24 attempts on 12 orders; with 12 won, the other 12 must be reported lost.
    EXPECT_EQ(lost, orders);
    for (const auto& id : ids) EXPECT_EQ(cloud_.store->get("orders/" + id)->get("printed"), cloud::Value(true));
}
