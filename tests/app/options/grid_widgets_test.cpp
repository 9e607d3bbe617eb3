// The product grid, the category bar and the option strip driven through their real widgets: choosing a
// product with nested options two levels deep, adding it, editing the line and updating it, and a double
// tap adding the defaults at once.

#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/grid/category_bar.h"
#include "features/pos/presentation/grid/product_grid.h"
#include "features/pos/presentation/options/option_editor.h"
#include "features/pos/presentation/options/option_strip.h"
#include "features/pos/presentation/options/supply_select_card.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/screens.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

Product product(const std::string& id, const std::string& name, double price,
                std::optional<std::vector<Supply>> supplies = std::nullopt) {
    Product p;
    p.id = id;
    p.name = name;
    p.price = price;
    p.supplies = std::move(supplies);
    return p;
}

Supply option(const Product& p, bool isDefault) {
    Supply s;
    s.product = p;
    s.quantity = 1;
    s.isDefault = isDefault;
    s.isOptional = true;
    return s;
}

BranchInventory row(const std::string& productId, const std::string& category, bool active = true,
                    std::optional<double> price = std::nullopt) {
    BranchInventory r;
    r.productId = productId;
    r.categoryId = category;
    r.active = active;
    r.price = price;
    return r;
}

Category category(const std::string& id, const std::string& name) {
    Category c;
    c.id = id;
    c.name = name;
    return c;
}

// The right-hand side of the sales screen, as the screen puts it together: category bar, grid, option
// strip and the add/update button, over one editor and the cart.
struct Harness {
    std::map<std::string, Product> recipes;
    std::shared_ptr<std::vector<Product>> products = std::make_shared<std::vector<Product>>();
    std::vector<BranchInventory> inventory;
    std::vector<Category> categories;
    CartCubit cart;
    OptionEditor editor{[this](std::string id) -> QCoro::Task<std::optional<Product>> {
        std::optional<Product> found;
        if (auto it = recipes.find(id); it != recipes.end()) found = it->second;
        co_return found;
    }};
    QWidget window;
    CategoryBar* bar = nullptr;
    ProductGrid* grid = nullptr;
    OptionStrip* strip = nullptr;
    QPushButton* commit = nullptr;
    std::string selectedCategory;

    Harness() {
        // A burger: cheese (default; its recipe offers salsa (default) and jalapeño), bacon; a soda.
        Product salsa = product("salsa", "Salsa", 0), jalapeno = product("jalapeno", "Jalapeño", 4);
        Product cheese = product("cheese", "Queso", 10), bacon = product("bacon", "Tocino", 15);
        recipes["cheese"] =
            product("cheese", "Queso", 10, std::vector<Supply>{option(salsa, true), option(jalapeno, false)});
        products->push_back(
            product("burger", "Hamburguesa", 89, std::vector<Supply>{option(cheese, true), option(bacon, false)}));
        products->push_back(product("soda", "Refresco", 25));
        products->push_back(product("fries", "Papas", 40));
        products->push_back(product("off", "Apagado", 10));
        inventory = {row("burger", "c-comida", true, 95), row("soda", "c-bebida"),   row("fries", "c-comida"),
                     row("off", "c-comida", false),       row("cheese", "c-extras"), row("bacon", "c-extras")};
        categories = {category("c-comida", "Comida"), category("c-bebida", "Bebidas"), category("c-extras", "Extras"),
                      category("c-vacia", "Vacía")};

        window.resize(1280, 720);
        // The sales screen's ground behind the pieces; the pieces keep their own looks from the application's
        // style sheet.
        window.setObjectName("GridHarness");
        window.setStyleSheet("#GridHarness { background: #1E2833; }");
        auto* col = new QVBoxLayout(&window);
        bar = new CategoryBar;
        grid = new ProductGrid;
        strip = new OptionStrip(editor);
        strip->setCatalogContext(&inventory, &categories);
        commit = new QPushButton;
        commit->setObjectName("CommitButton");
        commit->setMinimumHeight(52);
        col->addWidget(bar);
        col->addWidget(grid, 1);
        col->addWidget(strip);
        col->addWidget(commit);
        grid->setCatalog(products, inventory);
        QObject::connect(bar, &CategoryBar::categoryTapped, &window, [this](const QString& id) {
            selectedCategory = id.toStdString();
            redraw();
        });
        QObject::connect(grid, &ProductGrid::productTapped, &window,
                         [this](const Product& p) { editor.tapProduct(p); });
        QObject::connect(grid, &ProductGrid::productDoubleTapped, &window, [this](const Product& p) {
            [](Harness* h, Product p) -> QCoro::Task<void> {
                std::optional<Product> added = co_await h->editor.doubleTapProduct(p);
                if (added) h->cart.addToCart(*added, added->toppings);
            }(this, p);
        });
        QObject::connect(commit, &QPushButton::clicked, &window, [this] {
            const std::vector<Product> toppings = editor.toppingsForCommit();
            if (editor.isEditing())
                cart.updateToppings(editor.editingItem(), toppings);
            else
                cart.addToCart(editor.selectedProduct()->copyWith(toppings), toppings);
            editor.reset();
        });
        editor.onChanged = [this] { redraw(); };
        redraw();
        window.show();
        // The first category is chosen once the bar has been drawn.
        if (selectedCategory.empty() && !bar->categories().empty()) {
            selectedCategory = bar->categories().front().id;
            redraw();
        }
    }

    void redraw() {
        bar->setCategories(gridrules::categoriesShown(categories, inventory, *products), selectedCategory);
        grid->setCategory(selectedCategory);
        grid->setSelectedId(editor.selectedProduct() ? editor.selectedProduct()->id : "");
        strip->rebuild();
        commit->setEnabled(editor.canCommit());
        commit->setText(editor.isEditing() ? "Actualizar artículo" : "Agregar al carrito");
    }

    void tap(const std::string& id) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(id).center());
        ASSERT_TRUE(testsupport::spinUntil([&] { return editor.selectedProduct().has_value(); }));
    }
    template <typename W = QWidget>
    W* find(const QString& name) {
        return window.findChild<W*>(name);
    }
    void tapChip(const QString& name) {
        auto* chip = find<SupplySelectCard>(name);
        ASSERT_NE(chip, nullptr) << name.toStdString();
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(20, chip->height() / 2));
        testsupport::spinFor(std::chrono::milliseconds(10));
    }
};

std::vector<std::string> toppingIds(const std::vector<Product>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) {
        std::string s = p.id;
        for (const auto& n : p.toppings) s += "/" + n.id;
        out.push_back(s);
    }
    return out;
}

TEST(SalesGrid, CategoriesAndTiles) {
    Harness h;
    // "Vacía" has no rows; "Extras" holds options only but they are catalogue products with active rows.
    std::vector<std::string> shown;
    for (const auto& c : h.bar->categories()) shown.push_back(c.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"Bebidas", "Comida"}));
    EXPECT_EQ(h.selectedCategory, "c-bebida");  // the first by name
    EXPECT_EQ(h.grid->gridModel()->rowCount(), 1);
    h.find<QPushButton>("CategoryChip_c-comida")->click();
    ASSERT_EQ(h.grid->gridModel()->rowCount(), 2);  // Hamburguesa, Papas; the switched-off product is not there
    auto* m = h.grid->gridModel();
    EXPECT_EQ(m->index(0).data(ProductGridModel::NameRole).toString(), "Hamburguesa");
    // The tile shows what the cart charges: the product's price, not the row's.
    EXPECT_EQ(m->index(0).data(ProductGridModel::PriceTextRole).toString(), "$89.00");
    // 8 tiles to a row, 5 wide to 7 high.
    const QRect tile = h.grid->visualRect(m->index(0));
    EXPECT_NEAR(tile.width() * ProductGrid::kColumns, h.grid->viewport()->width(), ProductGrid::kColumns);
    EXPECT_NEAR(tile.height() * 5.0 / tile.width(), 7.0, 0.1);
}

// Eight to a row while eight legible tiles fit; a narrower grid (a small screen) puts fewer to a row.
TEST(SalesGrid, TilesToARow) {
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{1600, 8}, Case{848, 8}, Case{8 * ProductGrid::kMinTileWidth, 8},
                         Case{8 * ProductGrid::kMinTileWidth - 1, 7}, Case{370, 4}, Case{40, 1}}) {
        EXPECT_EQ(ProductGrid::columnsFor(c.width), c.columns) << c.width;
    }
}

// A label too wide for its button goes on more lines (three at most), broken between words; only a single
// word wider than the button is cut.
TEST(SalesActionButton, LabelLines) {
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    const QFontMetrics m(f);
    const int enviar = m.horizontalAdvance("Enviar");
    EXPECT_EQ(ActionButton::labelLines(m, "Enviar Orden", 400), QStringList{"Enviar Orden"});
    EXPECT_EQ(ActionButton::labelLines(m, "Enviar Orden", enviar + 4), (QStringList{"Enviar", "Orden"}));
    EXPECT_EQ(ActionButton::labelLines(m, "Agregar al carrito", m.horizontalAdvance("Agregar al") + 1),
              (QStringList{"Agregar al", "carrito"}));
    EXPECT_EQ(ActionButton::labelLines(m, "Agregar al carrito", m.horizontalAdvance("Agregar") + 1),
              (QStringList{"Agregar", "al", "carrito"}));
    const QStringList cut = ActionButton::labelLines(m, "Actualizar", enviar);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut[0].endsWith(QChar(0x2026)));
}

TEST(SalesGrid, ChooseWithNestedOptionsAddEditAndUpdate) {
    Harness h;
    h.find<QPushButton>("CategoryChip_c-comida")->click();
    h.tap("burger");
    ASSERT_TRUE(testsupport::spinUntil([&] { return h.editor.nestedSelections().count("cheese") > 0; }));
    h.redraw();
    EXPECT_TRUE(h.find<SupplySelectCard>("OptionChip_cheese")->options().isSelected);
    EXPECT_FALSE(h.find<SupplySelectCard>("OptionChip_bacon")->options().isSelected);
    EXPECT_EQ(h.find<SupplySelectCard>("GroupChip_c-extras")->options().label, "Extras");
    ASSERT_NE(h.find<QWidget>("NestedPanel_cheese"), nullptr);
    EXPECT_TRUE(h.find<SupplySelectCard>("NestedChip_cheese_salsa")->options().isSelected);

    // Second level: jalapeño too; first level: bacon twice with "+".
    h.tapChip("NestedChip_cheese_jalapeno");
    h.tapChip("OptionChip_bacon");
    auto* bacon = h.find<SupplySelectCard>("OptionChip_bacon");
    ASSERT_NE(bacon->addButton(), nullptr);
    EXPECT_EQ(bacon->addButton()->toolTip(), "Agregar Tocino");
    bacon->addButton()->click();
    testsupport::spinFor(std::chrono::milliseconds(10));
    EXPECT_EQ(h.find<SupplySelectCard>("OptionChip_bacon")->options().quantity, std::optional<long long>(2));
    testsupport::spinFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(testsupport::saveScreen(h.window.grab(), "home_pos_page_option_strip_1280x720"));

    ASSERT_TRUE(h.commit->isEnabled());
    EXPECT_EQ(h.commit->text(), "Agregar al carrito");
    h.commit->click();
    ASSERT_EQ(h.cart.state().items.size(), 1u);
    const CartLine line = h.cart.state().items[0];
    EXPECT_EQ(toppingIds(line->toppings), (std::vector<std::string>{"cheese/salsa/jalapeno", "bacon", "bacon"}));
    EXPECT_DOUBLE_EQ(line->unitPrice(), 89 + 10 + 4 + 15 + 15);
    EXPECT_TRUE(h.editor.isIdle());

    // Edit the line: the nested choices stay; drop jalapeño and one bacon (drop + choose again = 1).
    h.editor.startEditing(line);
    testsupport::spinFor(std::chrono::milliseconds(10));
    EXPECT_EQ(h.commit->text(), "Actualizar artículo");
    EXPECT_EQ(h.find<QLabel>("OptionStripTitle")->text(), "Editando: Hamburguesa");
    EXPECT_TRUE(h.find<SupplySelectCard>("NestedChip_cheese_jalapeno")->options().isSelected);
    // Grid taps are ignored while a line is edited.
    QTest::mouseClick(h.grid->viewport(), Qt::LeftButton, {}, h.grid->tileRect("fries").center());
    testsupport::spinFor(std::chrono::milliseconds(400));
    EXPECT_EQ(h.editor.selectedProduct()->id, "burger");
    EXPECT_TRUE(testsupport::saveScreen(h.window.grab(), "home_pos_page_editing_line_1280x720"));

    h.tapChip("NestedChip_cheese_jalapeno");
    h.tapChip("OptionChip_bacon");
    h.tapChip("OptionChip_bacon");
    h.commit->click();
    ASSERT_EQ(h.cart.state().items.size(), 1u);
    EXPECT_EQ(toppingIds(h.cart.state().items[0]->toppings), (std::vector<std::string>{"cheese/salsa", "bacon"}));
    EXPECT_TRUE(h.editor.isIdle());
}

TEST(SalesGrid, DoubleTapAddsDefaultsAtOnce) {
    Harness h;
    h.find<QPushButton>("CategoryChip_c-comida")->click();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseDClick(h.grid->viewport(), Qt::LeftButton, {}, h.grid->tileRect("burger").center());
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return !h.cart.state().items.empty() && h.cart.state().items[0]->quantity == i + 1; }));
    }
    testsupport::spinFor(std::chrono::milliseconds(400));  // no late single tap follows a double tap
    EXPECT_TRUE(h.editor.isIdle());
    ASSERT_EQ(h.cart.state().items.size(), 1u);
    EXPECT_EQ(toppingIds(h.cart.state().items[0]->toppings), (std::vector<std::string>{"cheese/salsa"}));
}

TEST(SalesGrid, TappingTheChosenProductAgainDeselects) {
    Harness h;
    h.find<QPushButton>("CategoryChip_c-comida")->click();
    h.tap("fries");
    EXPECT_TRUE(h.grid->gridModel()->index(1).data(ProductGridModel::SelectedRole).toBool());
    QTest::mouseClick(h.grid->viewport(), Qt::LeftButton, {}, h.grid->tileRect("fries").center());
    ASSERT_TRUE(testsupport::spinUntil([&] { return h.editor.isIdle(); }));
    EXPECT_FALSE(h.grid->gridModel()->index(1).data(ProductGridModel::SelectedRole).toBool());
}

}  // namespace

// A tile's name is never cut at its sides, however narrow the tile (8 to a row on a small window) and however
// long the words: the name shrinks until its longest word fits, then, at the smallest size, lines are elided.
TEST(SalesGrid, TileNamesFitTheirLines) {
    struct Case {
        qreal textWidth;
        QString name;
        QStringList lines;  // empty: only the widths are checked
    };
    const Case cases[] = {
        {76, "Hamburguesa clásica", {"Hamburguesa", "clásica"}},  // a 94-px tile: shrinks rather than cutting the word
        {76, "Refresco 600 ml", {"Refresco", "600 ml"}},
        {44, "Hamburguesa", {}},  // narrower than the word at the smallest size
        {60, "Supercalifragilisticoespialidoso con papas y refresco grande", {}},
    };
    QFont base;
    base.setFamilies({QStringLiteral("DejaVu Sans")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto shown = ProductPosTile::nameLines(c.name, base, c.textWidth + 16, c.textWidth);
        ASSERT_FALSE(shown.lines.isEmpty());
        EXPECT_LE(shown.lines.size(), 2);
        EXPECT_GE(shown.font.pixelSize(), 9);
        const QFontMetricsF m(shown.font);
        for (const QString& line : shown.lines) EXPECT_LE(m.horizontalAdvance(line), c.textWidth) << line.toStdString();
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(shown.lines.join("|").toStdString(), c.lines.join("|").toStdString());
        }
    }
}
