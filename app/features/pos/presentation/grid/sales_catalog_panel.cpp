/*
 * Builds the catalogue side of the sales screen and keeps it in step with three state holders and
 * the option editor. A change of catalogue, inventory or categories runs rebuild, which picks what
 * the bar and the grid show and ends in redrawEditor; a change in the editor runs redrawEditor
 * alone. Taps on tiles go to the editor, whose callback then brings the redraw. commit sends the
 * configured options to the cart and resets the editor. Scope and editor are borrowed references,
 * so deferred work first checks that the panel or scope it needs still exists.
 */
#include "features/pos/presentation/grid/sales_catalog_panel.h"

#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/grid/category_bar.h"
#include "features/pos/presentation/grid/product_grid.h"
#include "features/pos/presentation/options/option_strip.h"
#include "viewkit/frame.h"
#include "viewkit/progress.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

SalesCatalogPanel::SalesCatalogPanel(AppScope& scope, OptionEditor& editor, QWidget* parent)
    : QWidget(parent), scope_(scope), editor_(editor) {
    setObjectName("SalesCatalogPanel");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    bar_ = new CategoryBar;
    col->addWidget(bar_);

    auto* gridHolder = new QWidget;
    // Page order matters: the grid is 0, the spinner 1 and the blank page 2, which rebuild selects
    // by number.
    gridStack_ = new QStackedLayout(gridHolder);
    grid_ = new ProductGrid;
    gridStack_->addWidget(grid_);
    gridLoading_ = new QWidget;
    auto* ll = new QHBoxLayout(gridLoading_);
    ll->addStretch(1);
    auto* spin = new viewkit::CircularProgressIndicator;
    spin->setFixedSize(40, 40);
    ll->addWidget(spin);
    ll->addStretch(1);
    gridStack_->addWidget(gridLoading_);
    gridStack_->addWidget(new QWidget);  // nothing
    col->addWidget(gridHolder, 1);

    strip_ = new OptionStrip(editor_);
    // The strip gets the addresses of these members, so rebuild must assign into them in place
    // before it redraws the strip.
    strip_->setCatalogContext(&inventory_, &categories_);
    col->addWidget(strip_);

    connect(bar_, &CategoryBar::categoryTapped, this, [this](const QString& id) {
        selectedCategory_ = id.toStdString();
        rebuild();
    });
    connect(grid_, &ProductGrid::productTapped, this, [this](const Product& p) { editor_.tapProduct(p); });
    connect(grid_, &ProductGrid::productDoubleTapped, this, [this](const Product& p) {
        if (editor_.isEditing()) return;
        QPointer<SalesCatalogPanel> self(this);
        CartCubit* cart = &scope_.get<CartCubit>();
        // What the coroutine needs comes in as parameters, since those are copied into its frame;
        // captures would die with this temporary lambda while recipes are still loading. The panel
        // may be destroyed during the wait, and the product is then not added.
        [](QPointer<SalesCatalogPanel> self, OptionEditor* editor, CartCubit* cart, Product p) -> QCoro::Task<void> {
            std::optional<Product> added = co_await editor->doubleTapProduct(p);
            if (!self || !added) co_return;
            cart->addToCart(*added, added->toppings);
        }(self, &editor_, cart, p);
    });

    auto& catalog = scope_.get<CatalogCubit>();
    auto& inventory = scope_.get<BranchInventoryCubit>();
    auto& categories = scope_.get<CategoryCubit>();
    catalogSub_ = catalog.listen([this](const CatalogState&) {
        sourceDirty_ = true;
        rebuild();
    });
    inventorySub_ = inventory.listen([this](const BranchInventoryState&) {
        sourceDirty_ = true;
        rebuild();
    });
    // The editor outlives a panel that the screen replaces: the hook checks that this panel still exists.
    editor_.onChanged = [alive = std::weak_ptr<int>(alive_), this] {
        if (!alive.expired()) redrawEditor();
    };
    // Categories are no part of the grid's index, so this leaves sourceDirty_ alone and spares a
    // new index.
    categorySub_ = categories.listen([this](const CategoryStates&) { rebuild(); });
    rebuild();
    redrawEditor();
}

void SalesCatalogPanel::rebuild() {
    const auto& catalogState = scope_.get<CatalogCubit>().state();
    const auto& inventoryState = scope_.get<BranchInventoryCubit>().state();
    const auto& categoryState = scope_.get<CategoryCubit>().state();
    const auto* catalog = std::get_if<CatalogLoaded>(&catalogState);
    const auto* rows = std::get_if<BranchInventoryLoaded>(&inventoryState);
    const auto* cats = std::get_if<CategoriesLoaded>(&categoryState);
    // Anything but a loaded state empties the copies, so the strip does not draw from an earlier
    // load.
    inventory_ = rows ? rows->inventory : std::vector<BranchInventory>{};
    categories_ = cats ? cats->categories : std::vector<Category>{};

    // The category bar.
    if (!catalog || std::holds_alternative<CategoryLoading>(categoryState) ||
        std::holds_alternative<BranchInventoryLoading>(inventoryState)) {
        bar_->showLoading();
    } else if (!cats || !rows) {
        bar_->showNothing();
    } else {
        std::vector<Category> shown = gridrules::categoriesShown(categories_, inventory_, catalog->products);
        // Needs no choice made and no callback pending, so repeated rebuilds before the frame
        // queue a single one.
        const bool pickFirst = selectedCategory_.empty() && !shown.empty() && !firstCategoryScheduled_;
        bar_->setCategories(shown, selectedCategory_);
        if (pickFirst) {
            // The first category is chosen once the bar has been drawn.
            firstCategoryScheduled_ = true;
            const std::string first = shown.front().id;
            // The panel can outlive its scope by a turn (a screen handed to deleteLater): the choice is then
            // dropped rather than read from state holders that are gone.
            viewkit::addPostFrameCallback(this, [this, first, scope = QPointer<viewkit::Scope>(&scope_)] {
                firstCategoryScheduled_ = false;
                if (!scope) return;
                // A category tapped before the callback ran wins over the automatic first one.
                if (!selectedCategory_.empty()) return;
                selectedCategory_ = first;
                rebuild();
            });
        }
    }

    // The grid.
    if (std::holds_alternative<CatalogLoading>(catalogState) ||
        std::holds_alternative<BranchInventoryLoading>(inventoryState)) {
        gridStack_->setCurrentWidget(gridLoading_);
    } else if (!catalog || !rows) {
        gridStack_->setCurrentIndex(2);
    } else {
        gridStack_->setCurrentWidget(grid_);
        // Once set, the flag stays set until both sources are loaded, and the index is built then;
        // a mere category change skips this and filters the existing index.
        if (sourceDirty_) {
            grid_->setCatalog(std::make_shared<const std::vector<Product>>(catalog->products), inventory_);
            sourceDirty_ = false;
        }
        grid_->setCategory(selectedCategory_);
    }
    redrawEditor();
}

void SalesCatalogPanel::redrawEditor() {
    grid_->setSelectedId(editor_.selectedProduct() ? editor_.selectedProduct()->id : "");
    strip_->rebuild();
    emit editorChanged();
}

void SalesCatalogPanel::commit() {
    // Guarantees a selected product, which the add branch dereferences, and no recipe in flight
    // that could still change the options.
    if (!editor_.canCommit()) return;
    const std::vector<Product> toppings = editor_.toppingsForCommit();
    auto& cart = scope_.get<CartCubit>();
    if (editor_.isEditing())
        cart.updateToppings(editor_.editingItem(), toppings);
    else
        cart.addToCart(editor_.selectedProduct()->copyWith(toppings), toppings);
    // Last, because the branches above read the editor's line or product and the reset clears
    // them.
    editor_.reset();
}
