// The scanner panel through its real widget, with the sales screen's handling of a found product, on the
// demo installation of the local cloud.

#include "features/catalog/data/firebase_warehouse_stock_repo.h"
#include "features/pos/presentation/scanner/barcode_scanner_widget.h"
#include "features/pos/presentation/scanner/scanned_product.h"
#include "sales_terminal.h"
#include "support/keys.h"
#include "viewkit/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using testterminal::SalesTerminal;

#include "notices.h"
#include "support/app_style.h"

// Sends key strokes to the scanner panel and follows each code through its lookup in the local
// cloud to the cart or to a refusal notice. The terminal supplies the cloud, the cart and the
// screen; the panel calls the lookup given to it here, then hands the product to
// handleScannedProduct. A test calls makePanel before it scans, because panel is null until then.
// Cool-down time is simulated on the key clock, while the spin calls let the real event loop
// finish lookups and notices.
struct ScannerFixture : ::testing::Test {
    SalesTerminal t;
    testsupport::KeyClock clock;  // the scanner's keys and its cool-down run on it
    // Built on the terminal's database, so it has to be declared after t; members are constructed
    // in this order and destroyed in reverse.
    FirebaseWarehouseStockRepo stock{*t.cloud.db};
    BarcodeScannerWidget* panel = nullptr;
    // Counts started lookups, also those that find nothing, so a test can tell a code dropped by
    // the panel from one that was searched without success.
    int lookups = 0;

    void makePanel(bool enabled = true) {
        BarcodeScannerWidget::Services s;
        s.isEnabled = [enabled] { return enabled; };
        // The strings come by value so that the coroutine frame owns them while the query is
        // awaited.
        s.findProductBySku = [this](std::string code, std::string org) -> QCoro::Task<std::optional<Product>> {
            ++lookups;
            // The barcode service's query: the organisation's product whose "sku" is the code, at most one.
            QCoro::Task<cloud::QuerySnapshot> q = t.cloud.db->collection("products")
                                                      .where("orgId", cloud::Op::Eq, org)
                                                      .where("sku", cloud::Op::Eq, code)
                                                      .limit(1)
                                                      .get();
            cloud::QuerySnapshot snap = co_await std::move(q);
            // An unknown code is an ordinary result, not an error: the panel then shows "Producto
            // no encontrado" with the code.
            if (snap.empty()) co_return std::nullopt;
            co_return Product::fromJson(snap.docs().front().data());
        };
        auto* layout = new QVBoxLayout(&t.screen);
        panel = new BarcodeScannerWidget(
            "org-demo", [this](Product p) { return handleScannedProduct(&t.screen, p, stock); }, s);
        layout->addWidget(panel);
        layout->addStretch(1);
        testsupport::spinFor(std::chrono::milliseconds(30));
    }
    // Does not wait for the lookup to end, so callers wait on isProcessing or on a notice before
    // they check results.
    void scan(const QString& code) {
        panel->field()->setFocus();
        testsupport::scanKeys(panel->field(), code, clock);
    }
    // Gives the quantity of the first cart line for the product, or 0 without one; further lines
    // of the same product would not be added up.
    std::int64_t quantityOf(const std::string& productId) {
        for (const auto& line : t.cart().state().items)
            if (line->product.id == productId) return line->quantity;
        return 0;
    }
};

constexpr auto kBurger = "7501000000011";
constexpr auto kRefresco = "7501000000028";

TEST_F(ScannerFixture, QuickScansAreAllTakenAndOnlyADoubleReadIsDropped) {
    makePanel();
    Notices notices(t.screen.window());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->height(), 120);
    EXPECT_EQ(t.screen.focusWidget(), panel->field());  // focused once the frame was drawn
    struct Step {
        int afterMs;  // on the clock, after the previous step
        const char* code;
        enum { scanner, hand, handNoEnter } how = scanner;
        // False leaves the lookup pending, so the next step's keys arrive while the panel is still
        // processing.
        bool settle = true;  // let the lookups run before the next step
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Together with refrescos this is also the number of lookups and of success notices the
        // case must cause.
        std::int64_t burgers;
        std::int64_t refrescos;
    } cases[] = {
        {"two codes 0.3 s apart", {{0, kBurger}, {300, kRefresco}}, 1, 1},
        {"three quick scans, the first code again after another",
         {{0, kBurger}, {300, kRefresco}, {300, kBurger}},
         2,
         1},
        {"the same code 0.3 s later is the scanner's double read", {{0, kBurger}, {300, kBurger}}, 1, 0},
        {"the same code again while its lookup runs", {{0, kBurger, Step::scanner, false}, {20, kBurger}}, 1, 0},
        {"two codes before the first lookup ended", {{0, kBurger, Step::scanner, false}, {60, kRefresco}}, 1, 1},
        {"the same code after the two-second cool-down", {{0, kBurger}, {2100, kBurger}}, 2, 0},
        {"a code typed by hand, then Enter", {{0, kRefresco, Step::hand}}, 0, 1},
        {"a scan over a code typed and left in the field", {{0, "75", Step::handNoEnter}, {300, kBurger}}, 1, 0},
    };
    // In the three-scan case the burger is read at 0 and again about 600 ms later, inside the two
    // seconds, yet it counts because the refresco came between. That gives 2 burgers, 1 refresco
    // and 3 lookups.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.advance(std::chrono::seconds(10));  // no cool-down left from the case before
        t.cart().clearCart();
        notices.texts.clear();
        const int before = lookups;
        for (const Step& s : c.steps) {
            clock.advance(std::chrono::milliseconds(s.afterMs));
            panel->field()->setFocus();
            if (s.how == Step::scanner) {
                testsupport::scanKeys(panel->field(), s.code, clock);
            } else {
                testsupport::typeKeys(panel->field(), s.code, clock);
                if (s.how == Step::hand) testsupport::typeKey(panel->field(), Qt::Key_Return, clock);
            }
            // Enter must empty the field at once, even before the lookup ends, or the next code
            // would be appended to this one. Text left without Enter must be replaced by the scan:
            // 75 kept in front would make 757501000000011, which is not the burger's code.
            if (s.how != Step::handNoEnter) {
                EXPECT_TRUE(panel->field()->text().isEmpty()) << "left in the field";
            }
            if (s.settle) {
                ASSERT_TRUE(testsupport::spinUntil([&] { return !panel->isProcessing(); }));
            }
        }
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return !panel->isProcessing() && quantityOf("prod-hamburguesa") == c.burgers &&
                   quantityOf("prod-refresco") == c.refrescos;
        })) << "burgers "
            << quantityOf("prod-hamburguesa") << ", refrescos " << quantityOf("prod-refresco");
        // The wait above ends as soon as the expected quantities are reached, so a surplus item
        // could still be on its way; the quantities are checked again after this pause.
        testsupport::spinFor(std::chrono::milliseconds(100));  // nothing more arrives
        EXPECT_EQ(quantityOf("prod-hamburguesa"), c.burgers);
        EXPECT_EQ(quantityOf("prod-refresco"), c.refrescos);
        EXPECT_EQ(lookups - before, c.burgers + c.refrescos);  // a double read is not even looked up
        // One success notice for each good scan.
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return notices.texts.size() == static_cast<qsizetype>(c.burgers + c.refrescos);
        })) << notices.texts.join(" | ").toStdString();
        EXPECT_EQ(notices.texts.count("✅ Hamburguesa clásica agregado al carrito"), c.burgers);
        EXPECT_EQ(notices.texts.count("✅ Refresco 600 ml agregado al carrito"), c.refrescos);
    }
}

TEST_F(ScannerFixture, RefusalsShowOnlyTheRefusal) {
    makePanel();
    Notices notices(t.screen.window());
    struct Case {
        QString code;
        QString notice;
    } cases[] = {
        {"0000000000000", "Producto no encontrado: 0000000000000"},
        {"7501000000042", "Este producto está agotado o inactivo en el menú."},  // switched off at the branch
        {"7501000000035", "❌ Sin stock disponible para: Agua natural 1 L"},      // sold out in the warehouse
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testsupport::spinUntil([&] { return !panel->isProcessing(); }));
        clock.advance(std::chrono::milliseconds(300));
        scan(c.code);
        EXPECT_TRUE(notices.waitFor(c.notice))
            << c.code.toStdString() << " got " << notices.texts.join(" | ").toStdString();
    }
    testsupport::spinFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(t.cart().state().items.empty());
    for (const QString& n : notices.texts) EXPECT_FALSE(n.contains("Producto agregado")) << n.toStdString();
}

TEST_F(ScannerFixture, ClosedBranch) {
    testsupport::await(t.cloud.db->collection("branches").doc("suc-centro").update(cloud::Map{{"isOpen", false}}));
    // The finished write does not mean that BranchCubit has seen it. Nothing is fetched again
    // here, so the change has to arrive by itself, and a scan before that could still meet an open
    // branch.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto* b = std::get_if<BranchLoaded>(&t.scope.get<BranchCubit>().state());
        return b && !b->branches.empty() && b->branches.front().isOpen == std::optional<bool>(false);
    }));
    makePanel();
    Notices notices(t.screen.window());
    scan("7501000000011");
    EXPECT_TRUE(notices.waitFor("La sucursal está cerrada."));
    EXPECT_TRUE(t.cart().state().items.empty());
}

TEST_F(ScannerFixture, OffTakesNoSpaceAndFiltersCharacters) {
    makePanel(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(BarcodeScannerWidget::filtered("75 01-ab_Ñé#9"), "7501-ab_9");
    scan("7501000000011");
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(lookups, 0);
}

TEST_F(ScannerFixture, TypedCharactersAreFilteredAndEmptyIsIgnored) {
    makePanel();
    panel->field()->setFocus();
    panel->field()->insert("75 01á-x_");  // pasted or typed, the same filter
    EXPECT_EQ(panel->field()->text(), "7501-x_");
    // Without clearing, Enter would submit 7501-x_ and the lookup count would no longer test the
    // empty field.
    panel->field()->clear();
    QTest::keyClick(panel->field(), Qt::Key_Return);
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(lookups, 0);
}

}  // namespace
