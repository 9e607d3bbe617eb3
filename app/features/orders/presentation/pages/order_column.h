#pragma once
// One column of the orders view: the cards of a list model of OrderCardModel, top to bottom. It follows
// the model's row signals, so an inserted row makes one card, a changed row rebuilds only its card, a
// moved row moves its card and a removed row drops it.
#include "features/orders/presentation/pages/order_card.h"
#include "viewkit/list_model.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

using OrderCardListModel = viewkit::ListModel<OrderCardModel>;

class OrderColumn : public QWidget {
public:
    using MakeCard = std::function<OrderCard*(const OrderCardModel&)>;
    OrderColumn(OrderCardListModel* model, MakeCard makeCard, QWidget* parent = nullptr);

    std::vector<OrderCard*> cards() const;

private:
    void insert(int first, int last);
    void remove(int first, int last);
    void change(int first, int last);

    OrderCardListModel* model_;
    MakeCard makeCard_;
    QVBoxLayout* list_;
};
