// A whole shift of the demo cashier on one terminal, through the real screens, on the embedded local cloud
// with the demo seed: sign in, open the register, three kinds of sale, the orders view (payment, finishing,
// a cancellation with a refund, an invoice), the menu, the test tickets, a transfer to the hub, the count
// and close, sign out. Every ticket the shift prints is read back as a printer reads it, and every figure
// of the register is checked against sums made here from the prices the shift used.
#include "app/my_app.h"
#include "app/shift/shift_driver.h"
#include "cloud/firestore.h"
#include "features/cajas/presentation/pages/register_details_widget.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/orders/presentation/pages/order_card.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/services/printer_config_service.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"
#include "services/environment_config.h"
#include "services/functions_client.h"
#include "support/event_loop.h"
#include "support/keys.h"
#include "support/local_cloud_fixture.h"
#include "support/printer_reading.h"

#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;
using ordersview::Column;
using shift::Counts;
using shift::ShiftDriver;

namespace {

// The demo catalogue's prices and the organisation's dollar price, as the seed writes them.
constexpr std::int64_t kBurger = 8900, kPapas = 2500, kSalsaBbq = 500, kQueso = 1500, kRefresco = 2500;
constexpr double kDollar = 17.5;
constexpr std::int64_t kDollarCents = 1750;

// The shift's own amounts, in cents.
constexpr std::int64_t kOpening = 50000;
constexpr std::int64_t kCashSale = kBurger + kPapas + kSalsaBbq + kQueso;  // burger, fries with BBQ sauce, cheese
constexpr std::int64_t kCardSale = kRefresco + kBurger;                    // scanned: plain lines, no options
// Before the kitchen order the burger's price gets cents, so that order is charged in whole pesos first
// and its last 0.50 settled on its own.
constexpr std::int64_t kBurgerWithCents = 8950;
constexpr std::int64_t kKitchenOrder = kBurgerWithCents + kPapas;  // the burger with its default option
constexpr std::int64_t kKitchenDue = kKitchenOrder / 100 * 100;    // whole pesos first
constexpr std::int64_t kTransfer = 20000;

// Cents of a count of bills and coins as the customer is credited (the count dialogs: dollars at the dollar
// price rounded up to whole pesos), and as the drawer's books hold it (each dollar at the price to the cent).
std::int64_t creditOf(const Counts& counts) {
    std::int64_t pesos = 0, dollarCents = 0;
    for (const auto& [key, n] : counts) {
        if (key == "dollar1")
            dollarCents += n * kDollarCents;
        else
            pesos += key.toLongLong() * n;
    }
    return pesos * 100 + (dollarCents + 99) / 100 * 100;
}
std::int64_t worthOf(const Counts& counts) {
    std::int64_t cents = 0;
    for (const auto& [key, n] : counts) cents += key == "dollar1" ? n * kDollarCents : key.toLongLong() * 100 * n;
    return cents;
}
std::int64_t dollarsIn(const Counts& counts) {
    std::int64_t n = 0;
    for (const auto& [key, count] : counts)
        if (key == "dollar1") n += count;
    return n;
}

std::int64_t cents(const cloud::Value& v) { return std::llround(v.numberOr(-1) * 100); }

QString pesos(std::int64_t c) { return QStringLiteral("$%1.%2").arg(c / 100).arg(c % 100, 2, 10, QChar('0')); }

class CashierShift : public DemoCloudTest {
protected:
    void SetUp() override {
        qputenv("CORVANE_DATA_DIR", dir_.path().toUtf8());
        DemoCloudTest::SetUp();
        if (HasFatalFailure()) return;
        // A fresh install: no printer stored yet (the cashier chooses them in "Ajustes").
        corvane::Preferences::setBool("enableBarcodeScanner", true);  // a scanner at this counter
        PrinterConfigService::resetForTests();
        ASSERT_FALSE(corvane::Preferences::getString("selectedSalesPrinter").has_value());
        ASSERT_FALSE(corvane::Preferences::getString("selectedKitchenPrinter").has_value());
    }
    void TearDown() override {
        PrinterConfigService::resetForTests();
        cloud_.reset();
        DemoCloudTest::TearDown();
    }
    localcloud::LocalCloudOptions options() const override {
        localcloud::LocalCloudOptions o = DemoCloudTest::options();
        o.installInstances = true;  // the program's own document and auth instances
        o.withHubUser = true;       // the hub's keeper, who approves the transfer
        return o;
    }

    cloud::Firestore& db() { return cloud_->firestore(); }
    cloud::Map doc(const std::string& path) { return testsupport::await(db().doc(path).get()).data(); }
    std::vector<cloud::DocumentSnapshot> docs(const std::string& collection, const std::string& field = {},
                                              const std::string& value = {}) {
        cloud::Query q = db().collection(collection);
        if (!field.empty()) q = q.where(field, cloud::Op::Eq, value);
        return testsupport::await(q.get()).docs();
    }
    std::int64_t sumOf(const std::vector<cloud::DocumentSnapshot>& rows, const std::string& field) {
        std::int64_t total = 0;
        for (const auto& r : rows) total += cents(r.data().get(field));
        return total;
    }

    // The hub's keeper works on another terminal: the hub's session and the approval go straight to the
    // register function under the keeper's own sign-in.
    cloud::Json postAsKeeper(cloud::Json data) {
        const std::string token =
            cloud_->authProvider().signInWithPassword("supervisor@corvane.test", keeperPassword()).idToken;
        const FunctionReply r =
            testsupport::await(FunctionsClient::post(EnvironmentConfig::functionUrl("updateRegisterOnCall"),
                                                     cloud::Json{{"data", data}}, QString::fromStdString(token)));
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json().value_or(cloud::Json());
    }
    std::string keeperPassword() {
        const auto m = QRegularExpression("supervisor@corvane.test\\nContraseña: (\\S+)").match(seedOutput_);
        return m.captured(1).toStdString();
    }

    corvane::printing::RecordingRawPrinter printer_{QStringList{"Caja", "Cocina"}};
    corvane::printing::ScopedRawPrinter usePrinter_{printer_};
};

}  // namespace

TEST_F(CashierShift, WholeShiftThroughTheScreens) {
    // The program's clock is the test's: real time that the keys and the scans move on without sleeping.
    testsupport::KeyClock clock(testsupport::KeyClock::Mode::running);
    ShiftDriver d(cloud_->auth(), db(), {.clock = &clock});

    // ---- sign in, dashboard, the terminal --------------------------------------------------------------
    ASSERT_TRUE(d.signIn("cajero@corvane.test", QString::fromStdString(password_))) << d.error().toStdString();
    d.grab("dashboard");
    ASSERT_TRUE(d.openTerminal()) << d.error().toStdString();
    d.grab("sales_screen");

    // ---- the printers of this counter, chosen and saved in "Ajustes": receipts on "Caja", kitchen orders on
    // "Cocina" -------------------------------------------------------------------------------------------
    ASSERT_TRUE(d.selectEntry("Ajustes")) << d.error().toStdString();
    ASSERT_TRUE(d.savePrinters("Caja", "Cocina")) << d.error().toStdString();
    EXPECT_EQ(corvane::Preferences::getString("selectedSalesPrinter"), "Caja");
    EXPECT_EQ(corvane::Preferences::getString("selectedKitchenPrinter"), "Cocina");
    d.grab("printers_saved");
    ASSERT_TRUE(d.selectEntry("Inicio")) << d.error().toStdString();

    // ---- open the register with the opening cash -----------------------------------------------------
    RegisterDetailsWidget* panel = d.openRegisterPanel();
    ASSERT_NE(panel, nullptr) << d.error().toStdString();
    EXPECT_EQ(panel->currentView(), "closed");
    ASSERT_TRUE(d.openRegister("500")) << d.error().toStdString();
    EXPECT_EQ(panel->theoreticalCents(), kOpening);
    EXPECT_EQ(panel->findChild<QLabel*>("RegisterCashFigure")->text(), pesos(kOpening) + " MXN");
    EXPECT_EQ(panel->findChild<QLabel*>("RegisterDollarFigure")->text(), "$0.00 USD");
    d.grab("register_opened");
    ASSERT_TRUE(d.leaveRegisterPanel()) << d.error().toStdString();

    // ---- a burger with options two levels deep, in counted cash: pesos and dollars, change counted ----
    ASSERT_TRUE(d.chooseCategory("cat-hamburguesas")) << d.error().toStdString();
    ASSERT_TRUE(d.tapProduct("prod-hamburguesa")) << d.error().toStdString();
    ASSERT_TRUE(d.tapChip("NestedChip_prod-papas_prod-salsa-bbq")) << d.error().toStdString();
    ASSERT_TRUE(d.tapChip("OptionChip_prod-queso-extra")) << d.error().toStdString();
    d.grab("burger_with_options");
    ASSERT_TRUE(d.addToCart()) << d.error().toStdString();
    EXPECT_EQ(d.salesScreen()->findChild<QLabel*>("HomePosTotal")->text(), pesos(kCashSale));
    d.grab("cart_for_cash");
    // 100 pesos and 3 dollars (52.50, credited 53) are 153: 19 back in pesos, the 18.50 owed rounded up in
    // the customer's favour; the drawer gains 133.50 and the register records the 0.50 as a rounding.
    const Counts received{{"100", 1}, {"dollar1", 3}};
    const std::int64_t receivedCents = creditOf(received);
    const std::int64_t changeCents = receivedCents - kCashSale;
    const Counts change{{"10", 1}, {"5", 1}, {"2", 2}};
    ASSERT_EQ(creditOf(change), changeCents);
    const std::int64_t cashRounding = worthOf(received) - worthOf(change) - kCashSale;
    ASSERT_EQ(cashRounding, -50);
    const auto cashOrder = d.payCounted(received, change);
    ASSERT_TRUE(cashOrder) << d.error().toStdString();
    {
        const cloud::Map o = doc("orders/" + *cashOrder);
        EXPECT_EQ(cents(o.get("total")), kCashSale);
        EXPECT_EQ(cents(o.get("cashReceived")), receivedCents);
        EXPECT_EQ(cents(o.get("cashChange")), changeCents);
        EXPECT_EQ(o.get("paymentStatus").stringOr(""), "paid");
    }
    d.grab("cash_sale_done");

    // ---- by card through the light payment (the administrator turned the count off for this register) --
    testsupport::await(db().doc("registers/caja-1").update(cloud::Map{{"requireCashBreakdown", false}}));
    ASSERT_TRUE(d.refreshData()) << d.error().toStdString();
    // A refresco and a burger read by the scanner 0.3 s apart: both reach the cart, each told once.
    ASSERT_TRUE(d.scanCodes({"7501000000028", "7501000000011"}, 300ms)) << d.error().toStdString();
    EXPECT_EQ(d.salesScreen()->findChild<QLabel*>("HomePosTotal")->text(), pesos(kCardSale));
    ASSERT_TRUE(d.waitNotice("✅ Hamburguesa clásica agregado al carrito")) << d.error().toStdString();
    EXPECT_EQ(d.notices().count("✅ Refresco 600 ml agregado al carrito"), 1);
    EXPECT_EQ(d.notices().count("✅ Hamburguesa clásica agregado al carrito"), 1);
    d.grab("scanned_to_cart");
    const auto cardOrder = d.payByCard("credit");
    ASSERT_TRUE(cardOrder) << d.error().toStdString();
    d.grab("card_sale_done");
    testsupport::await(db().doc("registers/caja-1").update(cloud::Map{{"requireCashBreakdown", true}}));
    ASSERT_TRUE(d.refreshData()) << d.error().toStdString();

    // ---- a kitchen order with a table reference, at a price with cents -----------------------------------
    testsupport::await(db().doc("products/prod-hamburguesa").update(cloud::Map{{"precio", kBurgerWithCents / 100.0}}));
    ASSERT_TRUE(d.refreshData()) << d.error().toStdString();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const auto* loaded = d.app().scope().get<CatalogCubit>().as<CatalogLoaded>();
            if (!loaded) return false;
            for (const Product& p : loaded->products)
                if (p.id == "prod-hamburguesa") return std::llround(p.price * 100) == kBurgerWithCents;
            return false;
        },
        10s))
        << "the burger's new price did not load";
    ASSERT_TRUE(d.chooseCategory("cat-hamburguesas")) << d.error().toStdString();
    ASSERT_TRUE(d.tapProduct("prod-hamburguesa")) << d.error().toStdString();
    ASSERT_TRUE(d.addToCart()) << d.error().toStdString();
    const auto kitchenOrder = d.sendToKitchen("M", "12");
    ASSERT_TRUE(kitchenOrder) << d.error().toStdString();
    EXPECT_EQ(doc("orders/" + *kitchenOrder).get("tableOrCustomerName").stringOr(""), "M-12");
    EXPECT_EQ(cents(doc("orders/" + *kitchenOrder).get("total")), kKitchenOrder);
    d.grab("kitchen_order_sent");

    // ---- the orders view shows all three ---------------------------------------------------------------
    ASSERT_TRUE(d.selectEntry("Ordenes")) << d.error().toStdString();
    for (const std::string& id : {*cashOrder, *cardOrder, *kitchenOrder})
        ASSERT_TRUE(d.waitCard(id, Column::inProgress)) << d.error().toStdString();
    d.grab("orders_view");

    // ---- the kitchen order: finished, then paid in cash with the change counted: whole pesos first, then
    // the 0.50 left, with a dollar (17.00 back) --------------------------------------------------------------
    ASSERT_TRUE(d.finishOrder(*kitchenOrder)) << d.error().toStdString();
    ASSERT_TRUE(d.waitCard(*kitchenOrder, Column::toPay)) << d.error().toStdString();
    const Counts kitchenReceived{{"200", 1}};
    const Counts kitchenChange{{"50", 1}, {"20", 1}, {"10", 1}, {"5", 1}, {"1", 1}};
    ASSERT_EQ(creditOf(kitchenReceived) - kKitchenDue, creditOf(kitchenChange));
    ASSERT_TRUE(d.payOrderCounted(*kitchenOrder, kitchenReceived, kitchenChange)) << d.error().toStdString();
    ASSERT_TRUE(d.waitCard(*kitchenOrder, Column::toPay)) << d.error().toStdString();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return docs("order-payments", "orderId", *kitchenOrder).size() == 1; }, 10s));
    {
        const auto payments = docs("order-payments", "orderId", *kitchenOrder);
        EXPECT_EQ(cents(payments[0].data().get("amount")), kKitchenDue);
        EXPECT_EQ(cents(payments[0].data().get("cashReceived")), worthOf(kitchenReceived));
        EXPECT_EQ(cents(payments[0].data().get("changeGiven")), worthOf(kitchenChange));
    }
    // The 0.50 left with a dollar: the orders view takes it at 17.50, and 17.00 is the change.
    const Counts centsReceived{{"dollar1", 1}};
    const Counts centsChange{{"10", 1}, {"5", 1}, {"2", 1}};
    ASSERT_EQ(worthOf(centsReceived) - (kKitchenOrder - kKitchenDue), worthOf(centsChange));
    ASSERT_TRUE(d.payOrderCounted(*kitchenOrder, centsReceived, centsChange)) << d.error().toStdString();
    ASSERT_TRUE(d.waitCard(*kitchenOrder, Column::paid)) << d.error().toStdString();
    {
        auto payments = docs("order-payments", "orderId", *kitchenOrder);
        ASSERT_EQ(payments.size(), 2u);
        EXPECT_EQ(sumOf(payments, "amount"), kKitchenOrder);
        // What the drawer netted is what the register recorded for the order: nothing was rounded here.
        EXPECT_EQ(sumOf(payments, "cashReceived") - sumOf(payments, "changeGiven"),
                  sumOf(docs("register-transactions", "saleId", *kitchenOrder), "amount"));
        EXPECT_TRUE(docs("register-transactions", "orderRef", *kitchenOrder).empty());
        EXPECT_EQ(sumOf(payments, "cashReceived"), worthOf(kitchenReceived) + worthOf(centsReceived));
    }
    d.grab("kitchen_order_paid");

    // ---- the cash sale cancelled with its money given back ("Devolución normal") -----------------------
    ASSERT_TRUE(d.cancelOrder(*cashOrder, 2)) << d.error().toStdString();
    ASSERT_TRUE(d.waitCard(*cashOrder, std::nullopt)) << d.error().toStdString();
    EXPECT_EQ(doc("orders/" + *cashOrder).get("status").stringOr(""), "cancelled");
    {
        // Beside the sale, its rounding; the refund hands back what the sale left, 133.50, in whole pesos.
        std::vector<std::string> rows;
        for (const auto& r : docs("register-transactions", "orderRef", *cashOrder))
            rows.push_back(r.data().get("type").stringOr("") + " " +
                           pesos(cents(r.data().get("amount"))).toStdString());
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::string>{"refund " + pesos(kCashSale).toStdString(),
                                                  "rounding " + pesos(-cashRounding).toStdString()}));
    }
    d.grab("cash_sale_cancelled");

    // ---- an invoice for the card sale, once it is finished ----------------------------------------------
    ASSERT_TRUE(d.finishOrder(*cardOrder)) << d.error().toStdString();
    ASSERT_TRUE(d.waitCard(*cardOrder, Column::paid)) << d.error().toStdString();
    ASSERT_TRUE(d.requestInvoice(*cardOrder, "Comercial del Norte")) << d.error().toStdString();
    EXPECT_EQ(docs("invoices", "orderId", *cardOrder).size(), 1u);
    ASSERT_TRUE(d.waitCard(*cardOrder, Column::paid)) << d.error().toStdString();
    d.grab("invoice_requested");
    // The kitchen order for the customer stored with the snake_case fiscal keys.
    ASSERT_TRUE(d.requestInvoice(*kitchenOrder, "Taquería El Güero")) << d.error().toStdString();
    {
        const auto invoices = docs("invoices", "orderId", *kitchenOrder);
        ASSERT_EQ(invoices.size(), 1u);
        EXPECT_EQ(invoices[0].data().get("contactId").stringOr(""), "cli-0003");
        EXPECT_EQ(invoices[0].data().get("taxId").stringOr(""), "TEG0202029A2");
    }
    ASSERT_TRUE(d.waitCard(*kitchenOrder, Column::paid)) << d.error().toStdString();

    // ---- a product switched off on the menu page leaves the sales grid ---------------------------------
    ASSERT_TRUE(d.selectEntry("Menu")) << d.error().toStdString();
    ASSERT_TRUE(d.switchProductOff("prod-refresco")) << d.error().toStdString();
    d.grab("menu_product_off");
    ASSERT_TRUE(d.selectEntry("Inicio")) << d.error().toStdString();
    ASSERT_TRUE(d.chooseCategory("cat-bebidas")) << d.error().toStdString();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return d.gridOffers("prod-agua") && !d.gridOffers("prod-refresco"); }, 10s))
        << "the soft drink is still offered";
    d.grab("sales_grid_without_soft_drink");

    // ---- the test tickets from "Ajustes" ----------------------------------------------------------------
    ASSERT_TRUE(d.selectEntry("Ajustes")) << d.error().toStdString();
    ASSERT_TRUE(d.printTestTickets()) << d.error().toStdString();
    d.grab("test_tickets_printed");

    // ---- cash to the hub ----------------------------------------------------------------------------------
    ASSERT_TRUE(d.selectEntry("Inicio")) << d.error().toStdString();
    panel = d.openRegisterPanel();
    ASSERT_NE(panel, nullptr) << d.error().toStdString();
    const std::int64_t beforeTransfer = kOpening + kCashSale + cashRounding + kKitchenOrder - kCashSale;
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->theoreticalCents() == beforeTransfer; }, 10s))
        << panel->theoreticalCents();
    EXPECT_EQ(panel->findChild<QLabel*>("RegisterCashFigure")->text(), pesos(beforeTransfer) + " MXN");
    d.grab("register_before_transfer");
    ASSERT_TRUE(d.transferToHub("200")) << d.error().toStdString();
    ASSERT_TRUE(
        d.waitNotice(QStringLiteral("✅ Transferencia de %1 MXN sometida a Caja concentradora. Queda pendiente de "
                                    "autorización; el saldo se actualizará cuando sea aprobada.")
                         .arg(pesos(kTransfer))))
        << d.error().toStdString();
    const auto transfers = docs("register-transfers");
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(cents(transfers[0].data().get("amount")), kTransfer);
    // The hub's keeper opens the hub and approves.
    postAsKeeper({{"action", "open"},
                  {"orgId", "org-demo"},
                  {"branchId", "suc-centro"},
                  {"registerId", "hub-1"},
                  {"createdBy", {{"employeeId", "EMP-0002"}}},
                  {"baseCashMXN", 0.0},
                  {"baseCashUSD", 0.0},
                  {"exchangeRateUsed", kDollar}});
    postAsKeeper({{"action", "transfer-post"},
                  {"orgId", "org-demo"},
                  {"branchId", "suc-centro"},
                  {"registerId", "hub-1"},
                  {"createdBy", {{"employeeId", "EMP-0002"}}},
                  {"transferId", transfers[0].id()}});
    const std::int64_t expected = beforeTransfer - kTransfer;
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->theoreticalCents() == expected; }, 10s))
        << panel->theoreticalCents();
    EXPECT_EQ(panel->findChild<QLabel*>("RegisterCashFigure")->text(), pesos(expected) + " MXN");
    EXPECT_EQ(panel->findChild<QLabel*>("RegisterDollarFigure")->text(), "$0.00 USD");
    QStringList movements;
    for (auto* row : panel->findChildren<QFrame*>("MovementRow"))
        movements << row->findChild<QLabel*>("MovementAmount")->text();
    movements.sort();
    EXPECT_EQ(movements,
              (QStringList{"+" + pesos(kKitchenOrder - kKitchenDue), "+" + pesos(kKitchenDue), "+" + pesos(kCashSale),
                           "-" + pesos(-cashRounding), "-" + pesos(kCashSale), "-" + pesos(kTransfer)}))
        << movements.join(", ").toStdString();
    d.grab("register_after_transfer");

    // ---- count and close: what the drawer holds, pesos and the dollars taken ----------------------------
    const Counts drawer{{"200", 1}, {"100", 1}, {"20", 2}, {"2", 2}, {"dollar1", 4}};
    // Opening, what each payment brought in less its change, the refund and the transfer: bill by bill and
    // coin by coin, each dollar worth 17.50.
    ASSERT_EQ(worthOf(drawer), kOpening + worthOf(received) - worthOf(change) + worthOf(kitchenReceived) -
                                   worthOf(kitchenChange) + worthOf(centsReceived) - worthOf(centsChange) - kCashSale -
                                   kTransfer);
    ASSERT_EQ(dollarsIn(drawer), dollarsIn(received) - dollarsIn(change) + dollarsIn(centsReceived));
    ASSERT_TRUE(d.countAndClose(drawer)) << d.error().toStdString();
    const auto sessions = docs("register-sessions", "registerId", "caja-1");
    ASSERT_EQ(sessions.size(), 1u);
    const cloud::Map closed = sessions[0].data();
    EXPECT_EQ(closed.get("status").stringOr(""), "closed");
    EXPECT_EQ(cents(closed.get("expectedCashMXN")), expected);
    EXPECT_EQ(cents(closed.get("countedCashMXN")), worthOf(drawer));
    EXPECT_EQ(cents(closed.get("differenceMXN")), 0);  // the drawer holds what the register recorded
    EXPECT_EQ(panel->findChild<QLabel*>("RegisterCashFigure")->text(), "$0.00 MXN");
    d.grab("register_closed");
    ASSERT_TRUE(d.leaveRegisterPanel()) << d.error().toStdString();

    // ---- card and cash totals of the day ------------------------------------------------------------------
    const auto cardPayments = docs("order-payments", "paymentMethod", "card");
    EXPECT_EQ(sumOf(cardPayments, "amount"), kCardSale);
    EXPECT_TRUE(docs("register-transactions", "saleId", *cardOrder).empty());  // a card moves no cash
    EXPECT_EQ(sumOf(docs("register-transactions", "registerId", "caja-1"), "amount"),
              kCashSale - cashRounding + kKitchenOrder + kCashSale + kTransfer);  // every row's amount is positive

    // ---- sign out ------------------------------------------------------------------------------------------
    ASSERT_TRUE(d.selectEntry("Ajustes")) << d.error().toStdString();
    ASSERT_TRUE(d.signOut()) << d.error().toStdString();
    d.grab("signed_out");

    // ---- every ticket of the shift, as the printer reads it -----------------------------------------------
    // Each ticket: the code table before its text, no justification lost, one cut; then its heading and
    // its total. The orders print once each on the kitchen printer, claimed by this terminal.
    auto number = [&](const std::string& id) {
        return std::to_string(doc("orders/" + id).get("orderNumber").intOr(-1));
    };
    const std::string n1 = number(*cashOrder), n2 = number(*cardOrder), n3 = number(*kitchenOrder);
    auto lineStarting = [](const testprinting::PrinterReading& r, const std::string& prefix) {
        for (const auto& l : r.lines)
            if (l.text.rfind(prefix, 0) == 0) return l.text;
        return std::string();
    };
    std::vector<std::string> printed;
    for (const auto& t : printer_.documents()) {
        const testprinting::PrinterReading r = testprinting::readAsAPrinter(t.data);
        const std::string text = testprinting::describe(r);
        EXPECT_TRUE(t.finished) << text;
        EXPECT_EQ(r.unknown, "") << text;
        EXPECT_EQ(r.codeTableAtFirstText, 16) << text;
        EXPECT_EQ(r.ignoredAlignments, 0) << text;
        EXPECT_EQ(r.cuts, 1) << text;
        std::string heading, total;
        if (t.printer == "Cocina") {
            heading = lineStarting(r, "Orden Cocina # ");
            total = lineStarting(r, "Total de Articulos: ");
            // The kitchen order carries its table reference to the kitchen.
            if (heading == "Orden Cocina # " + n3) {
                EXPECT_EQ(testprinting::alignmentOf(r, "M-12"), 'C') << text;
            }
        } else if (!lineStarting(r, "VENTA #").empty()) {
            heading = lineStarting(r, "VENTA #") + " / " + r.lines.at(1).text;
            total = lineStarting(r, "TOTAL:");
            total.erase(std::unique(total.begin(), total.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                        total.end());
        } else {
            std::string order = lineStarting(r, "ORDEN #");
            if (order.rfind("ORDEN #test-", 0) == 0) order = "ORDEN #test-";
            heading = r.lines.empty() ? std::string() : r.lines.front().text + " / " + order;
            total =
                lineStarting(r, "TOTAL: ") + " / " + lineStarting(r, "Pagado: ") + " / " + lineStarting(r, "Cambio: ");
        }
        printed.push_back(t.printer.toStdString() + " | " + heading + " | " + total);
    }
    const auto money = [](std::int64_t c) { return pesos(c).toStdString() + " MXN"; };
    std::vector<std::string> expectedTickets{
        // the receipts of the two sales and of the kitchen order's payment
        "Caja | Sucursal Centro / ORDEN #" + n1 + " | TOTAL: " + money(kCashSale) +
            " / Pagado: " + money(receivedCents) + " / Cambio: " + money(changeCents),
        "Caja | Sucursal Centro / ORDEN #" + n2 + " | TOTAL: " + money(kCardSale) + " / Pagado: " + money(kCardSale) +
            " / ",
        // the kitchen order's first payment leaves 0.50: an account statement, paid so far and no change
        "Caja | Sucursal Centro / ORDEN #" + n3 + " | TOTAL: " + money(kKitchenOrder) +
            " / Pagado: " + money(kKitchenDue) + " / ",
        "Caja | Sucursal Centro / ORDEN #" + n3 + " | TOTAL: " + money(kKitchenOrder) +
            " / Pagado: " + money(worthOf(centsReceived)) + " / Cambio: " + money(worthOf(centsChange)),
        // the invoices of the card sale and of the kitchen order
        "Caja | VENTA #" + n2 + " / Sucursal Centro | TOTAL: " + pesos(kCardSale).toStdString(),
        "Caja | VENTA #" + n3 + " / Sucursal Centro | TOTAL: " + pesos(kKitchenOrder).toStdString(),
        // the three orders in the kitchen, once each
        "Cocina | Orden Cocina # " + n1 + " | Total de Articulos: 1",
        "Cocina | Orden Cocina # " + n2 + " | Total de Articulos: 2",
        "Cocina | Orden Cocina # " + n3 + " | Total de Articulos: 1",
        // the two test pages
        "Caja | Sucursal Prueba / ORDEN #test- | TOTAL: $28.48 MXN / Pagado: $30.00 MXN / Cambio: $1.52 MXN",
        "Cocina | Orden Cocina # 999 | Total de Articulos: 3",
    };
    std::sort(printed.begin(), printed.end());
    std::sort(expectedTickets.begin(), expectedTickets.end());
    EXPECT_EQ(printed, expectedTickets);
}
