// The scanner panel through its real widget, with the sales screen's handling of a found product, on the
// demo installation of the local cloud.

#include "features/catalog/data/firebase_warehouse_stock_repo.h"
#include "features/pos/presentation/scanner/barcode_scanner_widget.h"
#include "features/pos/presentation/scanner/scanned_product.h"
#include "sales_terminal.h"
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

struct ScannerFixture : ::testing::Test {
    SalesTerminal t;
    FirebaseWarehouseStockRepo stock{*t.cloud.db};
    BarcodeScannerWidget* panel = nullptr;
    int lookups = 0;

    void makePanel(bool enabled = true, std::chrono::milliseconds coolDown = std::chrono::milliseconds(300)) {
        BarcodeScannerWidget::Services s;
        s.isEnabled = [enabled] { return enabled; };
        s.findProductBySku = [this](std::string code, std::string org) -> QCoro::Task<std::optional<Product>> {
            ++lookups;
            // The barcode service's query: the organisation's product whose "sku" is the code, at most one.
            QCoro::Task<cloud::QuerySnapshot> q = t.cloud.db->collection("products")
                                                      .where("orgId", cloud::Op::Eq, org)
                                                      .where("sku", cloud::Op::Eq, code)
                                                      .limit(1)
                                                      .get();
            cloud::QuerySnapshot snap = co_await std::move(q);
            if (snap.empty()) co_return std::nullopt;
            co_return Product::fromJson(snap.docs().front().data());
        };
        s.coolDown = coolDown;
        auto* layout = new QVBoxLayout(&t.screen);
        panel = new BarcodeScannerWidget(
            "org-demo", [this](Product p) { return handleScannedProduct(&t.screen, p, stock); }, s);
        layout->addWidget(panel);
        layout->addStretch(1);
        testsupport::spinFor(std::chrono::milliseconds(30));
    }
    void scan(const QString& code) {
        panel->field()->setFocus();
        QTest::keyClicks(panel->field(), code);
        QTest::keyClick(panel->field(), Qt::Key_Return);
    }
    std::int64_t quantityOf(const std::string& productId) {
        for (const auto& line : t.cart().state().items)
            if (line->product.id == productId) return line->quantity;
        return 0;
    }
};

TEST_F(ScannerFixture, FoundAndAddedThenTheCoolDown) {
    makePanel();
    Notices notices(t.screen.window());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->height(), 120);
    EXPECT_EQ(t.screen.focusWidget(), panel->field());  // focused once the frame was drawn
    scan("7501000000011");
    ASSERT_TRUE(testsupport::spinUntil([&] { return quantityOf("prod-hamburguesa") == 1; }));
    EXPECT_TRUE(panel->field()->text().isEmpty());
    // The same code during the cool-down is ignored and stays in the field.
    scan("7501000000011");
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(panel->field()->text(), "7501000000011");
    EXPECT_EQ(lookups, 1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !panel->isProcessing(); }));
    panel->field()->clear();
    scan("7501000000011");
    ASSERT_TRUE(testsupport::spinUntil([&] { return quantityOf("prod-hamburguesa") == 2; }));
    EXPECT_TRUE(notices.waitFor("✅ Hamburguesa clásica agregado al carrito"));
    EXPECT_TRUE(notices.waitFor("✅ Producto agregado: Hamburguesa clásica"));
}

TEST_F(ScannerFixture, RefusalsShowOnlyTheRefusal) {
    makePanel(true, std::chrono::milliseconds(50));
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
    panel->field()->clear();
    QTest::keyClick(panel->field(), Qt::Key_Return);
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(lookups, 0);
}

}  // namespace
