#pragma once
// The right-hand side of the sales screen while the branch is open: the category bar, the product grid
// and the option strip, following CatalogCubit, BranchInventoryCubit and CategoryCubit, over the screen's
// OptionEditor. The screen's action bar reads canCommit()/isEditing() and calls commit().
//
//   auto* panel = new SalesCatalogPanel(AppScope::of(this), editor_, this);
//   connect(panel, &SalesCatalogPanel::editorChanged, this, &HomePosPage::updateActions);
//   addButton->onTap = [panel] { panel->commit(); };

#include "common/app_scope.h"
#include "features/catalog/presentation/cubits/branch_inventory_state.h"
#include "features/catalog/presentation/cubits/catalog_states.h"
#include "features/catalog/presentation/cubits/category_states.h"
#include "features/pos/presentation/options/option_editor.h"

#include <QWidget>

#include <memory>

class CategoryBar;
class OptionStrip;
class ProductGrid;
class QStackedLayout;

class SalesCatalogPanel : public QWidget {
    Q_OBJECT
public:
    SalesCatalogPanel(AppScope& scope, OptionEditor& editor, QWidget* parent = nullptr);

    // "Agregar al carrito" / "Actualizar artículo": the configured product with its options into the cart
    // (or the edited line updated), then the editor back to idle.
    void commit();
    bool canCommit() const { return editor_.canCommit(); }
    const std::string& selectedCategory() const { return selectedCategory_; }
    ProductGrid* grid() const { return grid_; }
    CategoryBar* categoryBar() const { return bar_; }
    OptionStrip* optionStrip() const { return strip_; }

signals:
    void editorChanged();

private:
    void rebuild();
    void redrawEditor();

    AppScope& scope_;
    OptionEditor& editor_;
    CategoryBar* bar_;
    ProductGrid* grid_;
    OptionStrip* strip_;
    QWidget* gridLoading_;
    QStackedLayout* gridStack_;
    std::string selectedCategory_;
    std::vector<BranchInventory> inventory_;
    std::vector<Category> categories_;
    bool firstCategoryScheduled_ = false;
    bool sourceDirty_ = true;  // the catalogue or the inventory changed since the grid's last index
    viewkit::Subscription catalogSub_, inventorySub_, categorySub_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
