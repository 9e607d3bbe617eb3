// The sales screen's catalogue side on the demo installation: categories, the grid, the option strip with
// nested options two levels deep, adding, editing a line and updating it, and a double tap.

#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/pos/presentation/grid/category_bar.h"
#include "features/pos/presentation/grid/product_grid.h"
#include "features/pos/presentation/grid/sales_catalog_panel.h"
#include "features/pos/presentation/options/option_strip.h"
#include "features/pos/presentation/options/supply_select_card.h"
#include "sales_terminal.h"
#include "support/app_style.h"
#include "support/screens.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using testterminal::SalesTerminal;

// Builds the catalogue panel on a real terminal, taps its tiles and chips with mouse events, and
// checks what reaches the cart. Taps start loads that finish later, so each step waits for the
// editor or the panel to settle before the next. The panel and the test share one OptionEditor:
// the panel fills it from taps, commit() turns it into a cart line, and startEditing() loads a
// line back into it. Options are compared as flat strings, where "a/b" is option a with b nested
// in it.
std::vector<std::string> toppingIds(const std::vector<Product>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) {
        std::string s = p.id;
        for (const auto& n : p.toppings) s += "/" + n.id;
        out.push_back(s);
    }
    return out;
}

struct PanelFixture : ::testing::Test {
    SalesTerminal t;
    // The loader goes through the terminal's scope, so t has to be declared before the editor.
    OptionEditor editor{[this](std::string id) { return t.scope.get<CatalogCubit>().fetchProductRecipe(id); }};
    SalesCatalogPanel* panel = nullptr;

    void SetUp() override {
        t.screen.setStyleSheet("#HomePosPage { background: #1E2833; }");
        auto* layout = new QVBoxLayout(&t.screen);
        panel = new SalesCatalogPanel(t.scope, editor);
        layout->addWidget(panel);
        testsupport::await(t.scope.get<CatalogCubit>().fetchProductsByOrgId("org-demo"));
        testsupport::await(t.scope.get<CategoryCubit>().fetchCategoriesByBranchId("suc-centro"));
        // Products and categories are both loaded by now, but the panel picks its first category a
        // frame later; without the wait that late choice could override a test's own.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !panel->selectedCategory().empty(); }));
    }
    template <typename W = QWidget>
    W* find(const QString& name) {
        return t.screen.findChild<W*>(name);
    }
    void tapChip(const QString& name) {
        // Chips appear once their recipe has loaded, so the tap waits for the chip to exist.
        ASSERT_TRUE(testsupport::spinUntil([&] { return find<SupplySelectCard>(name) != nullptr; }))
            << name.toStdString();
        auto* chip = find<SupplySelectCard>(name);
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(20, chip->height() / 2));
        testsupport::spinFor(std::chrono::milliseconds(10));
    }
    void tapTile(const std::string& id) {
        // The viewport is what receives a scroll area's mouse events, and tiles have no widget of
        // their own to click, so the tile's rectangle gives the point.
        QTest::mouseClick(panel->grid()->viewport(), Qt::LeftButton, {}, panel->grid()->tileRect(id).center());
    }
};

TEST_F(PanelFixture, FirstCategoryThenOptionsTwoLevelsAddEditUpdate) {
    // Categories with active rows of catalogue products, by name; the first is chosen after the frame.
    std::vector<std::string> names;
    for (const auto& c : panel->categoryBar()->categories()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bebidas", "Combos", "Hamburguesas", "Servicios"}));
    EXPECT_EQ(panel->selectedCategory(), "cat-bebidas");
    find<QPushButton>("CategoryChip_cat-hamburguesas")->click();
    ASSERT_EQ(panel->grid()->gridModel()->rowCount(), 1);

    tapTile("prod-hamburguesa");
    // All three conditions are needed: the product is chosen, no option recipe is still loading,
    // and prod-papas has its nested selection, without which its second-level chip could not be
    // tapped.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return editor.selectedProduct() && editor.loadingToppingRecipes().empty() &&
               editor.nestedSelections().count("prod-papas");
    }));
    EXPECT_EQ(editor.selectedToppingIds().ids(), std::vector<std::string>{"prod-papas"});  // the default option
    tapChip("NestedChip_prod-papas_prod-salsa-bbq");                                       // second level
    tapChip("OptionChip_prod-queso-extra");
    ASSERT_TRUE(testsupport::spinUntil([&] { return editor.loadingToppingRecipes().empty(); }));
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(testsupport::saveScreen(t.screen.grab(), "sales_catalog_panel_options_1280x720"));
    ASSERT_TRUE(panel->canCommit());
    panel->commit();
    ASSERT_EQ(t.cart().state().items.size(), 1u);
    // Kept as a copy, because the cart's list changes when the edited line is committed.
    const CartLine line = t.cart().state().items[0];
    EXPECT_EQ(toppingIds(line->toppings), (std::vector<std::string>{"prod-papas/prod-salsa-bbq", "prod-queso-extra"}));
    // The base price of 89 plus 25, 5 and 15 for the three options gives 134, so the nested option
    // is charged as well as the two on the first level.
    EXPECT_DOUBLE_EQ(line->unitPrice(), 89 + 25 + 5 + 15);

    editor.startEditing(line);
    ASSERT_TRUE(testsupport::spinUntil([&] { return editor.loadingToppingRecipes().empty(); }));
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(find<QLabel>("OptionStripTitle")->text(), "Editando: Hamburguesa clásica");
    // The nested choice must come back from the saved line, since prod-papas alone is what a fresh
    // tap selects.
    EXPECT_TRUE(find<SupplySelectCard>("NestedChip_prod-papas_prod-salsa-bbq")->options().isSelected);
    EXPECT_TRUE(testsupport::saveScreen(t.screen.grab(), "sales_catalog_panel_editing_1280x720"));
    // Tapping a selected chip takes it off again, leaving its parent option in place.
    tapChip("NestedChip_prod-papas_prod-salsa-bbq");
    panel->commit();
    // Still one line: committing while editing replaces the line instead of adding a second.
    ASSERT_EQ(t.cart().state().items.size(), 1u);
    EXPECT_EQ(toppingIds(t.cart().state().items[0]->toppings),
              (std::vector<std::string>{"prod-papas", "prod-queso-extra"}));
    EXPECT_TRUE(editor.isIdle());
}

TEST_F(PanelFixture, DoubleTapAddsTheDefaults) {
    find<QPushButton>("CategoryChip_cat-hamburguesas")->click();
    QTest::mouseDClick(panel->grid()->viewport(), Qt::LeftButton, {},
                       panel->grid()->tileRect("prod-hamburguesa").center());
    // The double tap needs no commit(), but the line arrives later, so the cart is polled.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !t.cart().state().items.empty(); }));
    EXPECT_EQ(toppingIds(t.cart().state().items[0]->toppings), std::vector<std::string>{"prod-papas"});
    EXPECT_TRUE(editor.isIdle());
}

// A panel handed to deleteLater can outlive its scope by a turn. The first category, chosen after the frame,
// must then be dropped, not read from state holders that went with the scope.
TEST(SalesCatalogPanelLife, AFirstCategoryDueAfterTheScopeWentIsDropped) {
    // Held by pointer so the test can destroy the terminal while the panel lives on.
    auto t = std::make_unique<SalesTerminal>();
    testsupport::await(t->scope.get<CatalogCubit>().fetchProductsByOrgId("org-demo"));
    testsupport::await(t->scope.get<CategoryCubit>().fetchCategoriesByBranchId("suc-centro"));
    // The loader touches no scope, so the editor stays usable after the terminal is gone.
    OptionEditor editor{[](std::string) -> QCoro::Task<std::optional<Product>> { co_return std::nullopt; }};
    // Everything is loaded, so making the panel asks for the first category after the frame.
    auto panel = std::make_unique<SalesCatalogPanel>(t->scope, editor);
    // Shows the choice is still pending: the loop has not turned since the panel was made. If it
    // were already chosen, the rest would prove nothing.
    ASSERT_TRUE(panel->selectedCategory().empty());
    t.reset();
    // The delayed choice comes due here, with the scope already destroyed.
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(panel->selectedCategory().empty());
}

}  // namespace
