#pragma once
// A column of widgets that follows a list model row by row: an inserted row gets a new widget, a removed
// row loses its own, a moved row's widget moves, and a changed row's widget alone is made again, or
// updated in place when an update function is given and takes it (so it keeps its own state, an open
// pane, the focus). The other rows' widgets stay as they are (their state, no repaint). With more than
// one column the rows fill a grid left to right, the columns sharing the width; rows after an inserted,
// removed or moved one shift to their new cells with their widgets.
//
//   auto* list = new ModelWidgetList(model, [model](int row) { return makeEntry(model->at(row)); });
//   list->refreshRow(3);   // something outside the model changed how row 3 looks
//   auto* tiles = new ModelWidgetList(model, makeTile, parent, 12, 6);   // six to a row
//   tiles->setColumns(4);                                                // four on a narrower screen

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QGridLayout;
class QVBoxLayout;

class ModelWidgetList : public QWidget {
public:
    using Make = std::function<QWidget*(int row)>;
    // Brings `widget` up to date with `row`; false when it cannot, and the row's widget is made again.
    using Update = std::function<bool(QWidget* widget, int row)>;
    ModelWidgetList(QAbstractItemModel* model, Make make, QWidget* parent = nullptr, int spacing = 8, int columns = 1);
    void setUpdate(Update update) { update_ = std::move(update); }

    int count() const { return static_cast<int>(rows_.size()); }
    QWidget* widgetAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    void refreshRow(int row);
    void refreshAll();
    // A grid's number of columns; the rows move to their new cells with their widgets. A list made with one
    // column stays one.
    int columns() const { return columns_; }
    void setColumns(int columns);

private:
    void insert(int first, int last);
    void remove(int first, int last);
    void move(int from, int last, int to);
    void reset();
    // Grid only: puts the widgets of rows `first` and after into their cells.
    void placeFrom(int first);

    QAbstractItemModel* model_;
    Make make_;
    Update update_;
    int columns_;
    QVBoxLayout* layout_ = nullptr;  // one column
    QGridLayout* grid_ = nullptr;    // more
    int stretchRow_ = -1;
    std::vector<QWidget*> rows_;
};
