#pragma once
// "Recibir Pedido" of the menu page: the branch's approved requests as cards, each with its "Recibir".
// The cards follow a list model: a request that changes or goes makes again or removes only its card.
//
//   auto* tab = new MenuReceiveTab(scope, [](const ProductRequest& r) { ... });

#include "common/app_scope.h"
#include "features/catalog/domain/entities/product_request.h"
#include "viewkit/list_model.h"

#include <QWidget>

#include <functional>

namespace menuviews {
class StateArea;
}

class MenuReceiveTab : public QWidget {
public:
    using Receive = std::function<void(const ProductRequest&)>;
    MenuReceiveTab(AppScope& scope, Receive onReceive, QWidget* parent = nullptr);

private:
    void refresh();
    QWidget* makeCard(int row);

    AppScope& scope_;
    Receive onReceive_;
    viewkit::ListModel<ProductRequest>* approved_;
    menuviews::StateArea* area_;
};
