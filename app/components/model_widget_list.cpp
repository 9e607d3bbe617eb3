/*
 * Keeps rows_ in step with a list model, one widget for each model row at the same index. The
 * model's signals drive insert, remove, move, refreshRow and reset, which change rows_ and then
 * the layout. Either layout_ (one column) or grid_ (more) is set, never both, and the constructor
 * settles which. In a grid a row's cell follows from its index, so placeFrom lays out again
 * whatever lies after a change.
 */
#include "components/model_widget_list.h"

#include "viewkit/bindings.h"

#include <QAbstractItemModel>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

ModelWidgetList::ModelWidgetList(QAbstractItemModel* model, Make make, QWidget* parent, int spacing, int columns)
    : QWidget(parent), model_(model), make_(std::move(make)), columns_(std::max(1, columns)) {
    if (columns_ == 1) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(spacing);
        // The stretch stays last, since rows are inserted before it, and keeps them packed at the
        // top.
        layout_->addStretch(1);
    } else {
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(spacing);
        for (int c = 0; c < columns_; ++c) grid_->setColumnStretch(c, 1);
    }
    // The parent index is ignored in these handlers, so the model has to be a flat list.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int a, int b) { insert(a, b); });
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
    // Going upwards, each row finds the ones before it already in rows_, so its index is a valid
    // place to insert.
    for (int row = first; row <= last; ++row) {
        QWidget* w = make_(row);
        rows_.insert(rows_.begin() + row, w);
        // Into the list before it is shown: a widget without a parent would show as a window of its own.
        if (layout_)
            layout_->insertWidget(row, w);
        else
            grid_->addWidget(w, row / columns_, row % columns_);
        w->show();
    }
    if (grid_) placeFrom(first);
}

void ModelWidgetList::remove(int first, int last) {
    // Going from the last row down keeps the indexes of the rows still to be removed valid.
    for (int row = last; row >= first; --row) {
        QWidget* w = rows_[static_cast<std::size_t>(row)];
        rows_.erase(rows_.begin() + row);
        if (layout_)
            layout_->removeWidget(w);
        else
            grid_->removeWidget(w);
        viewkit::discardWidget(w);
    }
    if (grid_) placeFrom(first);
}

void ModelWidgetList::move(int from, int last, int to) {
    // Qt's destination row counts before the move: moving down lands before `to`.
    std::vector<QWidget*> moved(rows_.begin() + from, rows_.begin() + last + 1);
    rows_.erase(rows_.begin() + from, rows_.begin() + last + 1);
    // With A B C D, moving row 0 to destination 3 gives 3 - 1 = 2, so the result is B C A D; a
    // move up needs no correction.
    const int dest = to > from ? to - static_cast<int>(moved.size()) : to;
    rows_.insert(rows_.begin() + dest, moved.begin(), moved.end());
    if (grid_) return placeFrom(std::min(from, dest));
    // All moved widgets leave the layout before one goes back, so that dest counts only the rows
    // that stayed.
    for (QWidget* w : moved) layout_->removeWidget(w);
    for (std::size_t i = 0; i < moved.size(); ++i) layout_->insertWidget(dest + static_cast<int>(i), moved[i]);
}

void ModelWidgetList::refreshRow(int row) {
    if (row < 0 || row >= count()) return;
    QWidget* old = rows_[static_cast<std::size_t>(row)];
    // When the update function takes the row, the old widget stays and nothing is laid out again.
    if (update_ && update_(old, row)) return;
    QWidget* w = make_(row);
    rows_[static_cast<std::size_t>(row)] = w;
    if (layout_) {
        // The new widget pushes the old one down a place, and the old one is then taken out by
        // pointer, so the other rows keep their order.
        layout_->insertWidget(row, w);
        layout_->removeWidget(old);
    } else {
        grid_->removeWidget(old);
        grid_->addWidget(w, row / columns_, row % columns_);
    }
    viewkit::discardWidget(old);
    w->show();
}

void ModelWidgetList::refreshAll() {
    for (int row = 0; row < count(); ++row) refreshRow(row);
}

void ModelWidgetList::setColumns(int columns) {
    columns = std::max(1, columns);
    if (!grid_ || columns == columns_) return;
    // Going from 6 columns to 4 sets columns 4 and 5 back to stretch 0; otherwise the empty
    // columns would still take a share of the width.
    for (int c = 0; c < std::max(columns, columns_); ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    columns_ = columns;
    placeFrom(0);
}

void ModelWidgetList::reset() {
    // The old rows are counted from rows_, because the model already holds its new content when
    // modelReset arrives.
    if (!rows_.empty()) remove(0, count() - 1);
    if (const int n = model_->rowCount(); n > 0)
        insert(0, n - 1);
    else if (grid_)
        placeFrom(0);
}

void ModelWidgetList::placeFrom(int first) {
    for (int row = first; row < count(); ++row) {
        QWidget* w = rows_[static_cast<std::size_t>(row)];
        grid_->removeWidget(w);
        grid_->addWidget(w, row / columns_, row % columns_);
    }
    // The free height goes below the last row (one row further when it is full), not between rows.
    if (stretchRow_ >= 0) grid_->setRowStretch(stretchRow_, 0);
    // With 6 columns, 12 rows and 13 rows both give stretch row 3; an empty list gives row 1.
    stretchRow_ = count() / columns_ + 1;
    grid_->setRowStretch(stretchRow_, 1);
}
