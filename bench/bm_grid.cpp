// Switching the sales screen's product grid between categories of a 10,000-product catalogue (50
// categories) and laying out and painting the visible tiles, beside the floor of a plain QListView in icon
// mode over a QStringListModel switched to the same names.
#include "features/pos/presentation/grid/product_grid.h"

#include <QListView>
#include <QPixmap>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times how long it takes to show another category of products, once in ProductGrid and once in a
// bare QListView given the same names. Both benchmarks draw on one catalogue that catalogue()
// builds on first use, ahead of the timed loops, so filling it is not measured. Each pass then
// picks the next category, forces the layout and renders the viewport into a pixmap made
// beforehand.
constexpr int kProducts = 10000;
constexpr int kCategories = 50;

// Product i goes to category i % 50, so each category gets 200 products: "c7" holds i = 7, 57 and
// so on up to 9957. The inventory rows and namesByCategory must follow the same split, or the two
// benchmarks would show different subsets.
struct Catalogue {
    std::shared_ptr<std::vector<Product>> products = std::make_shared<std::vector<Product>>();
    std::vector<BranchInventory> inventory;
    std::vector<QStringList> namesByCategory;  // the same subsets, for the floor
    Catalogue() {
        namesByCategory.resize(kCategories);
        for (int i = 0; i < kProducts; ++i) {
            Product p;
            p.id = "p" + std::to_string(i);
            p.name = "Producto " + std::to_string(100000 + i);
            p.price = 10 + i % 90;
            products->push_back(p);
            BranchInventory row;
            row.productId = p.id;
            row.categoryId = "c" + std::to_string(i % kCategories);
            row.active = true;
            inventory.push_back(row);
            namesByCategory[static_cast<std::size_t>(i % kCategories)] << QString::fromStdString(p.name);
        }
    }
};

const Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

void BM_GridCategorySwitch10k(benchmark::State& state) {
    const Catalogue& c = catalogue();
    ProductGrid grid;
    grid.resize(1000, 640);
    grid.show();
    grid.setCatalog(c.products, c.inventory);
    QPixmap canvas(grid.viewport()->size());
    int next = 0;
    for (auto _ : state) {
        grid.setCategory("c" + std::to_string(next++ % kCategories));
        // Item views may put a layout off until the event loop runs, and no event loop runs here,
        // so the layout is asked for directly to fall inside the timed pass.
        grid.doItemsLayout();
        grid.viewport()->render(&canvas);
    }
    state.counters["tiles"] = grid.gridModel()->rowCount();
}
BENCHMARK(BM_GridCategorySwitch10k)->Unit(benchmark::kMicrosecond);

void BM_ListViewFloor10k(benchmark::State& state) {
    const Catalogue& c = catalogue();
    QStringListModel model;
    QStringList all;
    for (const auto& p : *c.products) all << QString::fromStdString(p.name);
    model.setStringList(all);
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setMovement(QListView::Static);
    view.setGridSize(QSize(125, 175));
    view.setModel(&model);
    view.resize(1000, 640);
    view.show();
    QPixmap canvas(view.viewport()->size());
    int next = 0;
    for (auto _ : state) {
        model.setStringList(c.namesByCategory[static_cast<std::size_t>(next++ % kCategories)]);
        view.doItemsLayout();
        view.viewport()->render(&canvas);
    }
    state.counters["tiles"] = model.rowCount();
}
BENCHMARK(BM_ListViewFloor10k)->Unit(benchmark::kMicrosecond);

}  // namespace
