#pragma once
// "Catálogo" of the menu page: the category bar and the branch's products as tiles, six to a row, with
// the availability switch and the selection for a request. The tiles follow a list model: a change of
// the catalogue, the inventory or the selection makes again only the tiles it concerns, and the grid
// keeps its scroll position.
//
//   auto* tab = new MenuCatalogTab(scope, draft, category, [](const std::string& id) { ... });
//   tab->draftChanged();   // after the selection changed

#include "common/app_scope.h"
#include "features/pos/presentation/pages/pos_menu_rules.h"
#include "viewkit/list_model.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CategoryBar;
class ModelWidgetList;
class QScrollArea;
namespace menuviews {
class StateArea;
}

class MenuCatalogTab : public QWidget {
public:
    using Tap = std::function<void(const std::string& productId)>;
    // `category` is the page's chosen category ("" for all); a chip sets it.
    MenuCatalogTab(AppScope& scope, const menurules::RequestDraft& draft, std::string& category, Tap onTap,
                   QWidget* parent = nullptr);

    void draftChanged() { refresh(); }
    ModelWidgetList* tiles() const { return tiles_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void updateBar();
    QWidget* makeTile(int row);

    AppScope& scope_;
    const menurules::RequestDraft& draft_;
    std::string& category_;
    Tap onTap_;
    CategoryBar* bar_;
    viewkit::ListModel<menurules::CatalogRow>* model_;
    ModelWidgetList* tiles_;
    QScrollArea* scroll_;
    menuviews::StateArea* area_;
    std::vector<Category> barCategories_;  // what the bar shows, to leave it alone when that stays
    std::string barSelected_;
    bool barHasChips_ = false;
};
