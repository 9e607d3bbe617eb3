// The automatic printing of new orders: claims, receipts and kitchen routing, on a real store with a
// recording spooler.
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/data/firebase_printer_config_repo.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/pos/services/auto_printing.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "store_fixture.h"
#include "support/entity_builders.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using autoprint::StoreTest;
using corvane::printing::RecordingRawPrinter;
using namespace std::chrono_literals;

// A line of 10 whose product is in `category` ("Suelto" without a category: a line without a product).
SaleProduct line(const std::string& name, const std::string& category) {
    // Stays empty only for "Suelto" without a category. line("Pan", "") still gets a product, one
    // whose category is empty, so both ways of having no category can be tested.
    std::optional<Product> product;
    if (!category.empty() || name != "Suelto") {
        product = testsupport::build::product("prod-" + name, name);
        product->categoria = category;
    }
    return testsupport::build::saleLine("prod-" + name, name, 10, 1, std::move(product));
}

SaleOrder order(const std::string& id, const std::string& status, std::vector<SaleProduct> lines = {line("Taco", "")}) {
    // The defaults describe a settled order: 10 of 10 paid, status "paid", nothing owed. Its
    // receipt is therefore due unless a test changes one of these fields.
    SaleOrder o = testsupport::build::saleOrder(id, status, std::move(lines));
    o.orderNumber = 7;
    o.orgId = "org-demo";
    o.branchId = "suc-centro";
    o.total = 10;
    o.totalPaid = 10;
    o.paymentStatus = "paid";
    o.balance = 0;
    o.source = "POS";
    // Appears in the printed data, which lets a test tell whose document it is: order "o-paid"
    // prints "Mesa o-paid".
    o.tableOrCustomerName = "Mesa " + id;
    // The automatic printing follows the list of the current day, so an order has to be dated
    // today to be seen.
    o.timestamp = corvane::DateTime::now();
    return o;
}

// Sets up the path from the store to the spooler: write() and the configuration helpers put
// documents into the store, the repositories and cubits read them, and PosAutoPrinting acts on the
// cubits' states. Tests then judge the result from the recorded documents, the `printed` flag in
// the store and the captured log.
class AutoPrintingTest : public StoreTest {
public:
    std::unique_ptr<FirebaseOrderRepo> orderRepo;
    std::unique_ptr<FirebasePrinterConfigRepo> configRepo;
    std::unique_ptr<OrderCubit> orders;
    std::unique_ptr<PrinterConfigCubit> config;
    // Parent of `printing`, standing for the terminal's page. Once it is reset, the raw pointer
    // `printing` must not be used any more.
    std::unique_ptr<QObject> page;
    PosAutoPrinting* printing = nullptr;
    std::unique_ptr<corvane::log::LogCapture> capture;

    void SetUp() override {
        StoreTest::SetUp();
        spooler.clear();
        // Assigning make_unique directly would build the new capture before the old one is
        // destroyed. TearDown leaves the capture alive, so a second SetUp does meet an old one.
        capture.reset();  // one capture at a time
        capture = std::make_unique<corvane::log::LogCapture>();
        orderRepo = std::make_unique<FirebaseOrderRepo>(*db);
        configRepo = std::make_unique<FirebasePrinterConfigRepo>(*db);
        orders = std::make_unique<OrderCubit>(*orderRepo);
        config = std::make_unique<PrinterConfigCubit>(*configRepo);
        page = std::make_unique<QObject>();
        PosAutoPrinting::Sources sources;
        sources.orders = orders.get();
        sources.printerConfig = config.get();
        // A user of the branch without a register, and no list of registers.
        sources.context = [] {
            TerminalContext c;
            AppUser user;
            user.name = "Ana";
            user.lastName = "Demo";
            user.branchId = "suc-centro";
            c.user = user;
            return c;
        };
        printing = new PosAutoPrinting(std::move(sources), page.get());
        // "Caja" takes the receipts; "Cocina" is the kitchen printer that also gets the lines no
        // category route covers.
        choosePrinters("Caja", "Cocina");
    }
    // Goes from user to used: the page with `printing` first, as it holds plain pointers to the
    // cubits, then the cubits, then the repositories they refer to, and the base fixture's store
    // last.
    void TearDown() override {
        page.reset();
        orders.reset();
        config.reset();
        orderRepo.reset();
        configRepo.reset();
        StoreTest::TearDown();
    }

    // The three texts play different parts: a route refers to `id`, the spooler is addressed by
    // `name`, and `display` decides which printer comes first when a route leads nowhere.
    void addPrinter(const std::string& id, const std::string& name, const std::string& display) {
        store->bulkSet({{"branches/suc-centro/printers/" + id, cloud::Map{{"id", id},
                                                                          {"name", name},
                                                                          {"displayName", display},
                                                                          {"orgId", "org-demo"},
                                                                          {"branchId", "suc-centro"},
                                                                          {"isActive", true}}}});
    }
    // The category is the document's key, so routing it a second time writes to the same document.
    // `printerId` is not checked here, which lets a test name a printer that does not exist.
    void route(const std::string& category, const std::string& printerId) {
        store->bulkSet({{"branches/suc-centro/categoryPrinters/" + category, cloud::Map{{"categoryId", category},
                                                                                        {"printerId", printerId},
                                                                                        {"orgId", "org-demo"},
                                                                                        {"branchId", "suc-centro"}}}});
    }
    // Waits for both counts, since a loaded state may arrive before all printers and routes are in
    // it. loadConfig(0, 0) is not the same as leaving it out: the first gives a loaded but empty
    // configuration, the second none at all.
    void loadConfig(std::size_t printers, std::size_t routes) {
        config->watchPrinterConfig("suc-centro");
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                const auto* l = config->as<PrinterConfigLoaded>();
                return l && l->printers.size() == printers && l->categoryPrinters.size() == routes;
            },
            10s));
    }
    void write(const SaleOrder& o) { store->bulkSet({{"orders/" + o.id, o.toJson()}}); }
    // A missing document, a missing field and a value that is not a boolean all read as not
    // printed.
    bool printedFlag(const std::string& id) {
        auto doc = store->get("orders/" + id);
        return doc && doc->get("printed").isBool() && doc->get("printed").asBool();
    }
    // Compares the whole message and looks only at console lines, so a changed count or printer
    // name in the text is a mismatch.
    bool logged(const std::string& line) {
        for (const auto& r : capture->records())
            if (r.isConsoleLine && r.message == line) return true;
        return false;
    }
};

TEST_F(AutoPrintingTest, KitchenRouting) {
    struct Case {
        std::string name;
        // Runs after the fixture has been built anew and before the tickets are printed; an empty
        // function leaves the configuration unloaded.
        std::function<void(AutoPrintingTest&)> setUp;
        std::vector<SaleProduct> lines;
        // per document: printer and the product names it carries
        std::vector<std::pair<std::string, std::vector<std::string>>> tickets;
        std::string lastLine;
    };
    const std::vector<Case> cases = {
        {"configuration not loaded: the whole order on the kitchen printer",
         [](AutoPrintingTest&) {},
         {line("Taco", "cat-a"), line("Agua", "cat-b")},
         {{"Cocina", {"Taco", "Agua"}}},
         "⚠️ Configuración de impresoras no cargada, usando impresora por defecto"},
        {"no printers: the whole order on the kitchen printer",
         [](AutoPrintingTest& t) { t.loadConfig(0, 0); },
         {line("Taco", "cat-a")},
         {{"Cocina", {"Taco"}}},
         "Sin impresoras de categoría; usando impresora de cocina \"Cocina\"."},
        {"categories to two printers, a line without category to the kitchen printer",
         [](AutoPrintingTest& t) {
             // Two categories share "p1", so "Taco" and "Agua" land on one "Barra" ticket although
             // two other lines stand between them. With "Flan" on "Postres" and "Suelto" on
             // "Cocina" that makes 3 documents.
             t.addPrinter("p1", "Barra", "Barra");
             t.addPrinter("p2", "Postres", "Postres");
             t.route("cat-a", "p1");
             t.route("cat-b", "p1");
             t.route("cat-c", "p2");
             t.loadConfig(2, 3);
         },
         {line("Taco", "cat-a"), line("Flan", "cat-c"), line("Suelto", ""), line("Agua", "cat-b")},
         {{"Barra", {"Taco", "Agua"}}, {"Postres", {"Flan"}}, {"Cocina", {"Suelto"}}},
         "✅ Tickets de cocina impresos en 3 impresora(s)"},
        {"a route to an unknown printer goes to the first printer by display name",
         [](AutoPrintingTest& t) {
             // "p2" is added first on purpose: "Alfa barra" sorts before "Zeta postres", so the
             // dangling route goes to "p1", whatever the order of adding or the ids. "Pan", whose
             // category has no route at all, goes to "Cocina" instead.
             t.addPrinter("p2", "Postres", "Zeta postres");
             t.addPrinter("p1", "Barra", "Alfa barra");
             t.route("cat-a", "borrada");
             t.loadConfig(2, 1);
         },
         {line("Taco", "cat-a"), line("Pan", "cat-sin-ruta")},
         {{"Barra", {"Taco"}}, {"Cocina", {"Pan"}}},
         "✅ Tickets de cocina impresos en 2 impresora(s)"},
        {"a printer not installed on this computer is skipped like a failed print",
         [](AutoPrintingTest& t) {
             // The ticket for "Remota" is dropped and its line does not move to another printer.
             // Only "Cocina" prints, and the closing message counts that 1 and not the 2 groups.
             t.addPrinter("p1", "Remota", "Remota");
             t.route("cat-a", "p1");
             t.loadConfig(1, 1);
         },
         {line("Taco", "cat-a"), line("Pan", "")},
         {{"Cocina", {"Pan"}}},
         "✅ Tickets de cocina impresos en 1 impresora(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework builds the fixture once per test, so each case rebuilds it by hand to
        // start with an empty store, spooler and log. The framework's own TearDown then closes the
        // last one.
        TearDown();
        SetUp();
        c.setUp(*this);
        testsupport::await(
            printing->printKitchenTicketsByCategory(order("o1", "new", c.lines), std::string("suc-centro")));
        const auto docs = spooler.documents();
        // Has to stop the test on a mismatch, because the loop below uses the document's index to
        // read `c.tickets`.
        ASSERT_EQ(docs.size(), c.tickets.size());
        for (std::size_t i = 0; i < docs.size(); ++i) {
            EXPECT_EQ(docs[i].printer.toStdString(), c.tickets[i].first);
            // Goes through all the order's lines and not just the expected ones, so a product that
            // turns up on another printer's ticket fails as well.
            for (const auto& product : c.lines) {
                const bool expected = std::find(c.tickets[i].second.begin(), c.tickets[i].second.end(), product.name) !=
                                      c.tickets[i].second.end();
                EXPECT_EQ(docs[i].data.contains(QByteArray::fromStdString(product.name)), expected)
                    << product.name << " on " << c.tickets[i].first;
            }
        }
        EXPECT_TRUE(logged(c.lastLine)) << c.lastLine;
    }
}

TEST_F(AutoPrintingTest, NewOrdersPrintOnceWithTheirReceiptWhenSettled) {
    SaleOrder kitchenOnly = order("o-kitchen", "new");
    kitchenOnly.printKitchenOnly = true;
    // Its sums still say 10 of 10 paid; the status "partial" alone keeps the receipt from
    // printing.
    SaleOrder partial = order("o-partial", "pending");
    partial.paymentStatus = "partial";
    SaleOrder owing = order("o-owing", "Pending");  // the status is compared in lower case
    owing.paymentStatus = "Paid";
    owing.balance = 50;  // "paid" counts as nothing owed: the receipt prints
    SaleOrder printedBefore = order("o-printed", "new");
    printedBefore.printed = true;
    // " pending" begins with a space: the status is lower-cased but not trimmed, so this order is
    // neither claimed nor printed.
    for (const SaleOrder& o : {order("o-paid", "new"), kitchenOnly, partial, owing, order("o-blank", " pending"),
                               order("o-finished", "finished"), printedBefore})
        write(o);

    printing->start("suc-centro");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return printedFlag("o-paid") && printedFlag("o-kitchen") && printedFlag("o-partial") &&
                   printedFlag("o-owing");
        },
        10s));
    // The flag is set when an order is claimed, before its documents are printed, so seeing the
    // flags is not enough. The 6 are two each for "o-paid" and "o-owing" and one each for
    // "o-kitchen" and "o-partial".
    ASSERT_TRUE(testsupport::spinUntil([&] { return spooler.documents().size() >= 6; }, 10s));
    testsupport::spinFor(300ms);  // later states of the list print nothing more
    // Collects the printers of each order in the order of printing, so {"Caja", "Cocina"} also
    // states that the receipt comes before the kitchen ticket. An order without documents gives an
    // empty list.
    std::map<std::string, std::vector<std::string>> byOrder;
    for (const auto& d : spooler.documents())
        for (const char* id : {"o-paid", "o-kitchen", "o-partial", "o-owing", "o-blank", "o-finished", "o-printed"})
            if (d.data.contains(QByteArray("Mesa ") + id)) byOrder[id].push_back(d.printer.toStdString());
    EXPECT_EQ(byOrder["o-paid"], (std::vector<std::string>{"Caja", "Cocina"}));
    EXPECT_EQ(byOrder["o-kitchen"], (std::vector<std::string>{"Cocina"}));
    EXPECT_EQ(byOrder["o-partial"], (std::vector<std::string>{"Cocina"}));
    EXPECT_EQ(byOrder["o-owing"], (std::vector<std::string>{"Caja", "Cocina"}));
    EXPECT_TRUE(byOrder["o-blank"].empty());
    EXPECT_TRUE(byOrder["o-finished"].empty());
    EXPECT_TRUE(byOrder["o-printed"].empty());
    EXPECT_FALSE(printedFlag("o-blank"));
    EXPECT_EQ(spooler.documents().size(), 6u);
}

TEST_F(AutoPrintingTest, AWonClaimWhosePrintFailsIsLoggedAndNotPrintedAgain) {
    spooler.failStepOnPrinter("Caja", RecordingRawPrinter::Step::Open, 5);
    write(order("o-1", "new"));
    printing->start("suc-centro");
    // The claim is stored before the printer is opened, and the failure does not take it back.
    ASSERT_TRUE(testsupport::spinUntil([&] { return printedFlag("o-1"); }, 10s));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            // Matches only the beginning of the message, as the error's own text follows the
            // colon.
            for (const auto& r : capture->records())
                if (r.isConsoleLine && r.message.rfind("Error imprimiendo la orden o-1: ", 0) == 0) return true;
            return false;
        },
        10s));
    EXPECT_TRUE(spooler.documents().empty());  // the receipt failed: no kitchen tickets either

    // Another state of the list, and a terminal that opens its shell afresh: nothing is printed again.
    write(order("o-2", "finished"));
    // Gives the list time to deliver the state caused by "o-2"; being finished, that order prints
    // nothing itself.
    testsupport::spinFor(300ms);
    // Ends the first instance, while the cubits and the store with its claim live on for the
    // second one.
    page.reset();
    auto reopened = std::make_unique<QObject>();
    PosAutoPrinting::Sources sources;
    sources.orders = orders.get();
    sources.printerConfig = config.get();
    auto* again = new PosAutoPrinting(sources, reopened.get());
    // Lifts the failure, so an empty spooler at the end means that printing was not attempted, not
    // that it failed again.
    spooler.failStepOnPrinter("Caja", RecordingRawPrinter::Step::Open, 0);
    again->start("suc-centro");
    testsupport::spinFor(300ms);
    // The new instance has no memory of "o-1"; it is the `printed` flag in the order's document
    // that keeps it from taking the order up.
    EXPECT_TRUE(again->handledOrderIds().empty());
    EXPECT_TRUE(spooler.documents().empty());
}

TEST_F(AutoPrintingTest, TheDaysListMovesToTheNewDayAtMidnight) {
    const QDate day(2025, 3, 1);
    // Starts 400 ms before midnight and stands still there, since real time does not move it. It
    // is atomic so that the clock may be read from another thread while the test changes it.
    std::atomic<qint64> nowMs{QDateTime(day, QTime(23, 59, 59, 600), Qt::LocalTime).toMSecsSinceEpoch()};
    // Reads `nowMs` at each call, so assigning to that variable is all it takes to move the time.
    // Declared after it, the clock is also removed before the variable goes away.
    corvane::ScopedClock clock([&] { return QDateTime::fromMSecsSinceEpoch(nowMs.load()); });
    printing->start("suc-centro");
    // The first day's list has to be loaded before the late order is written; otherwise its
    // absence would prove nothing.
    ASSERT_TRUE(testsupport::spinUntil([&] { return orders->is<OrdersLoaded>(); }, 10s));

    // An order of the next day: not in today's list.
    SaleOrder late = order("o-late", "new");
    // Five seconds into the next day. When the clock moves to 00:00:01 this is still 4 seconds
    // ahead, yet the order prints, because the list goes by day and not by time.
    late.timestamp = corvane::DateTime::fromQDateTime(QDateTime(day.addDays(1), QTime(0, 0, 5), Qt::LocalTime));
    write(late);
    testsupport::spinFor(200ms);
    EXPECT_FALSE(printedFlag("o-late"));

    // Jumps 1.4 seconds, from 23:59:59.600 to 00:00:01, without a new call to start(): the running
    // instance has to notice the change of day itself.
    nowMs = QDateTime(day.addDays(1), QTime(0, 0, 1), Qt::LocalTime).toMSecsSinceEpoch();
    ASSERT_TRUE(testsupport::spinUntil([&] { return printedFlag("o-late"); }, 10s));
    // Receipt and kitchen ticket, as the order is settled by default.
    ASSERT_TRUE(testsupport::spinUntil([&] { return spooler.documents().size() == 2; }, 10s));
}

}  // namespace
