#include "components/model_widget_list.h"

#include "viewkit/bindings.h"

#include <QAbstractItemModel>
#include <QVBoxLayout>

ModelWidgetList::ModelWidgetList(QAbstractItemModel* model, Make make, QWidget* parent, int spacing)
    : QWidget(parent), model_(model), make_(std::move(make)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    layout_->addStretch(1);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int a, int b) { insert(a, b); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int a, int b) { remove(a, b); });
    connect(model_, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int a, int b, const QModelIndex&, int to) { move(a, b, to); });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        for (int row = a.row(); row <= b.row(); ++row) refreshRow(row);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { reset(); });
    reset();
}

void ModelWidgetList::insert(int first, int last) {
    for (int row = first; row <= last; ++row) {
        QWidget* w = make_(row);
        rows_.insert(rows_.begin() + row, w);
        layout_->insertWidget(row, w);
        w->show();
    }
}

void ModelWidgetList::remove(int first, int last) {
    for (int row = last; row >= first; --row) {
        QWidget* w = rows_[static_cast<std::size_t>(row)];
        rows_.erase(rows_.begin() + row);
        layout_->removeWidget(w);
        viewkit::discardWidget(w);
    }
}

void ModelWidgetList::move(int from, int last, int to) {
    // Qt's destination row counts before the move: moving down lands before `to`.
    std::vector<QWidget*> moved(rows_.begin() + from, rows_.begin() + last + 1);
    rows_.erase(rows_.begin() + from, rows_.begin() + last + 1);
    const int dest = to > from ? to - static_cast<int>(moved.size()) : to;
    rows_.insert(rows_.begin() + dest, moved.begin(), moved.end());
    for (QWidget* w : moved) layout_->removeWidget(w);
    for (std::size_t i = 0; i < moved.size(); ++i) layout_->insertWidget(dest + static_cast<int>(i), moved[i]);
}

void ModelWidgetList::refreshRow(int row) {
    if (row < 0 || row >= count()) return;
    QWidget* old = rows_[static_cast<std::size_t>(row)];
    if (update_ && update_(old, row)) return;
    QWidget* w = make_(row);
    rows_[static_cast<std::size_t>(row)] = w;
    layout_->insertWidget(row, w);
    layout_->removeWidget(old);
    viewkit::discardWidget(old);
    w->show();
}

void ModelWidgetList::refreshAll() {
    for (int row = 0; row < count(); ++row) refreshRow(row);
}

void ModelWidgetList::reset() {
    if (!rows_.empty()) remove(0, count() - 1);
    if (const int n = model_->rowCount(); n > 0) insert(0, n - 1);
}
