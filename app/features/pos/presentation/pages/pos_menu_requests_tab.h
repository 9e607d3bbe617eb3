#pragma once
// "Solicitar Productos" of the menu page: the selection with its quantities and the note (while something
// is chosen), and the branch's requests as cards. Both lists follow list models: a quantity changed or a
// request added makes again only its own row or card.
//
//   auto* tab = new MenuRequestsTab(scope, draft, {.setQuantity = ..., .remove = ...});
//   tab->draftChanged();   // after the selection changed

#include "common/app_scope.h"
#include "features/pos/presentation/pages/pos_menu_rules.h"
#include "viewkit/list_model.h"

#include <QWidget>

#include <functional>
#include <string>

class ModelWidgetList;
class QFrame;
class QTextEdit;
namespace menuviews {
class StateArea;
}

class MenuRequestsTab : public QWidget {
public:
    struct Actions {
        std::function<void(const std::string& productId, double quantity)> setQuantity;
        std::function<void(const std::string& productId)> remove;
    };
    // The note typed goes into `draft`.
    MenuRequestsTab(AppScope& scope, menurules::RequestDraft& draft, Actions actions, QWidget* parent = nullptr);

    void draftChanged() { updateSelection(); }

private:
    void updateSelection();
    void updateRequests();
    QWidget* makeSelectionRow(int row);

    AppScope& scope_;
    menurules::RequestDraft& draft_;
    Actions actions_;
    QFrame* panel_;
    viewkit::ListModel<menurules::SelectionRow>* selection_;
    ModelWidgetList* selectionRows_;
    QTextEdit* note_;
    viewkit::ListModel<ProductRequest>* requests_;
    menuviews::StateArea* area_;
};
