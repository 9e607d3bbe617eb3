/*
 * Keeps a vertical layout in step with a list model: the row signals connected in the constructor
 * end in insert(), remove() and change(), which make cards through makeCard_ or discard them.
 * Layout index equals model row, with a stretch after the last card. Rows already in the model are
 * inserted once the signals are connected.
 */
#include "features/orders/presentation/pages/order_column.h"

#include "viewkit/bindings.h"

#include <QVBoxLayout>

OrderColumn::OrderColumn(OrderCardListModel* model, MakeCard makeCard, QWidget* parent)
    : QWidget(parent), model_(model), makeCard_(std::move(makeCard)) {
    list_ = new QVBoxLayout(this);
    list_->setContentsMargins(0, 0, 6, 0);
    list_->setSpacing(12);
    list_->addStretch();
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int f, int l) { insert(f, l); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int f, int l) { remove(f, l); });
    connect(model_, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                // One row at a time: `to` is the row it stood before, counted before the move.
                QLayoutItem* item = list_->takeAt(from);
                // Taking the item out first shifts the later rows up by one. Moving row 0 to
                // before row 3 inserts at 2; moving row 3 to before row 1 inserts at 1.
                const int at = to > from ? to - 1 : to;
                list_->insertWidget(at, item->widget());
                delete item;
            });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& a, const QModelIndex& b) { change(a.row(), b.row()); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // Stops at one item, the trailing stretch, which keeps the cards at the top.
        while (list_->count() > 1) {
            QLayoutItem* item = list_->takeAt(0);
            viewkit::discardWidget(item->widget());
            delete item;
        }
        insert(0, model_->rowCount() - 1);
    });
    insert(0, model_->rowCount() - 1);
}

void OrderColumn::insert(int first, int last) {
    for (int row = first; row <= last; ++row) list_->insertWidget(row, makeCard_(model_->at(row)));
}

void OrderColumn::remove(int first, int last) {
    // Last to first, so that a removal does not shift the rows still to go.
    for (int row = last; row >= first; --row) {
        QLayoutItem* item = list_->takeAt(row);
        viewkit::discardWidget(item->widget());
        delete item;
    }
}

void OrderColumn::change(int first, int last) {
    for (int row = first; row <= last; ++row) {
        QLayoutItem* item = list_->takeAt(row);
        viewkit::discardWidget(item->widget());
        delete item;
        list_->insertWidget(row, makeCard_(model_->at(row)));
    }
}

std::vector<OrderCard*> OrderColumn::cards() const {
    std::vector<OrderCard*> out;
    // The stretch has no widget, so the cast gives null and it is left out.
    for (int i = 0; i < list_->count(); ++i)
        if (auto* card = dynamic_cast<OrderCard*>(list_->itemAt(i)->widget())) out.push_back(card);
    return out;
}
