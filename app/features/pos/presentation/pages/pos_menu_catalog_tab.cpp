/*
 * Shows the catalogue as a category bar over a grid of tiles, both redrawn by refresh(). A change
 * in one of three cubits, a tapped chip or a changed draft leads there, and it reads the current
 * states afresh, so the loads may finish in any order. The category and the draft are references
 * to the caller's own objects, which must outlive the tab.
 */
#include "features/pos/presentation/pages/pos_menu_catalog_tab.h"

#include "common/app_scope.h"
#include "components/model_widget_list.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/pos/presentation/grid/category_bar.h"
#include "features/pos/presentation/pages/pos_menu_views.h"
#include "features/pos/presentation/widgets/menu_product_tile.h"
#include "viewkit/bindings.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace menuviews;

MenuCatalogTab::MenuCatalogTab(AppScope& scope, const menurules::RequestDraft& draft, std::string& category, Tap onTap,
                               QWidget* parent)
    : QWidget(parent), scope_(scope), draft_(draft), category_(category), onTap_(std::move(onTap)) {
    setObjectName("MenuCatalogTab");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    bar_ = new CategoryBar;
    // The menu's bar keeps its own height, so the grid stays where it always was.
    bar_->setFixedHeight(70);
    // Writes through the reference, so the choice is stored with the caller and is still there
    // when a new tab is made.
    connect(bar_, &CategoryBar::categoryTapped, this, [this](const QString& id) {
        category_ = id.toStdString();
        refresh();
    });
    col->addWidget(bar_);

    // Rows are identified by product id, which lets the model match old rows with new ones when
    // setItems() gets a whole new list.
    model_ = new viewkit::ListModel<menurules::CatalogRow>([](const menurules::CatalogRow& r) { return r.product.id; },
                                                           nullptr, this);
    tiles_ = new ModelWidgetList(
        model_, [this](int row) { return makeTile(row); }, nullptr, menurules::kCatalogSpacing,
        menurules::kCatalogColumns);
    scroll_ = scrollAround("MenuProductGrid", tiles_);
    area_ = new StateArea(scroll_);
    col->addWidget(area_, 1);

    auto again = [this](const auto&) { refresh(); };
    viewkit::listen(this, scope_.get<CatalogCubit>(), again);
    viewkit::listen(this, scope_.get<CategoryCubit>(), again);
    viewkit::listen(this, scope_.get<BranchInventoryCubit>(), again);
    refresh();
}

void MenuCatalogTab::refresh() {
    updateBar();
    const auto& catalog = scope_.get<CatalogCubit>();
    const auto& inventory = scope_.get<BranchInventoryCubit>();
    const auto* products = catalog.as<CatalogLoaded>();
    const auto* rows = inventory.as<BranchInventoryLoaded>();
    // The grid needs both products and inventory. If one is missing, a load under way shows the
    // spinner; other states, a failed load included, show the message. Missing categories affect
    // only the bar.
    if (!products || !rows) {
        // The tiles stay behind the message, to come back as they were with the next list.
        if (catalog.is<CatalogLoading>() || inventory.is<BranchInventoryLoading>())
            area_->showPassing(spinner());
        else
            area_->showPassing(message(QStringLiteral("No hay productos disponibles"), "MenuNoProducts"));
        return;
    }
    model_->setItems(menurules::catalogRows(products->products, rows->inventory, category_, draft_));
    if (!area_->showsList()) area_->showList();
}

void MenuCatalogTab::updateBar() {
    const auto& inventory = scope_.get<BranchInventoryCubit>();
    const auto& categories = scope_.get<CategoryCubit>();
    if (inventory.is<BranchInventoryLoading>() || categories.is<CategoryLoading>()) {
        // Forgetting the chips makes the next loaded state draw them again, even when the
        // categories are the same as before.
        barHasChips_ = false;
        return bar_->showLoading();
    }
    const auto* loadedCats = categories.as<CategoriesLoaded>();
    const auto* rows = inventory.as<BranchInventoryLoaded>();
    if (!loadedCats || !rows) {
        barHasChips_ = false;
        return bar_->showNothing();
    }
    // The first chip has an empty id, the value of category_ that stands for all products.
    std::vector<Category> shown{Category{.id = "", .name = "Todos"}};
    for (Category& c : menurules::categoriesShown(loadedCats->categories, rows->inventory))
        shown.push_back(std::move(c));
    // The selection is compared too: tapping a chip leaves the categories equal but must still
    // move the highlight.
    if (barHasChips_ && shown == barCategories_ && category_ == barSelected_) return;
    // Copied before the last line moves the list into the bar; in the other order an emptied list
    // would be remembered.
    barCategories_ = shown;
    barSelected_ = category_;
    barHasChips_ = true;
    bar_->setCategories(std::move(shown), category_);
}

QWidget* MenuCatalogTab::makeTile(int row) {
    const menurules::CatalogRow& r = model_->at(row);
    // The tap handler outlives this call, so it captures a copy of the id and not the reference to
    // the model's row.
    const std::string id = r.product.id;
    auto* tile = new MenuProductTile(r.product, 0, r.available, r.selected, [this, id] { onTap_(id); });
    tile->setFixedHeight(menurules::tileHeightFor(width()));
    return tile;
}

void MenuCatalogTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Tiles 5 wide by 7 high: their number to a row and their height follow the width of the tab.
    tiles_->setColumns(menurules::catalogColumnsFor(width()));
    // makeTile() sets the height only for the width at that time, so tiles that already exist are
    // resized here.
    const int height = menurules::tileHeightFor(width());
    for (int i = 0; i < tiles_->count(); ++i) tiles_->widgetAt(i)->setFixedHeight(height);
}
