// The widget column that follows a list model: only the rows concerned get new widgets.
#include "components/model_widget_list.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace {

// Each row's text and the grid cell it stands in, in the list's order: "a@0,1".
QStringList cellsOf(const ModelWidgetList& list, QGridLayout& grid) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        int row = -1, column = -1, rows = 0, columns = 0;
        grid.getItemPosition(grid.indexOf(list.widgetAt(i)), &row, &column, &rows, &columns);
        out << QString("%1@%2,%3").arg(static_cast<QLabel*>(list.widgetAt(i))->text()).arg(row).arg(column);
    }
    return out;
}

QStringList texts(const ModelWidgetList& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << static_cast<QLabel*>(list.widgetAt(i))->text();
    return out;
}

TEST(ModelWidgetList, FollowsInsertionsRemovalsMovesAndChanges) {
    QStringListModel model(QStringList{"a", "b", "c"});
    int made = 0;
    ModelWidgetList list(&model, [&](int row) {
        ++made;
        return new QLabel(model.index(row).data().toString());
    });
    EXPECT_EQ(texts(list), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(made, 3);
    QPointer<QWidget> a = list.widgetAt(0), c = list.widgetAt(2);

    model.insertRows(1, 1);
    model.setData(model.index(1), "x");  // inserted empty, then changed: that row alone is made again
    EXPECT_EQ(texts(list), (QStringList{"a", "x", "b", "c"}));
    EXPECT_EQ(made, 5);

    model.removeRows(2, 1);
    EXPECT_EQ(texts(list), (QStringList{"a", "x", "c"}));
    model.moveRows(QModelIndex(), 2, 1, QModelIndex(), 0);  // c to the top
    EXPECT_EQ(texts(list), (QStringList{"c", "a", "x"}));
    model.moveRows(QModelIndex(), 0, 1, QModelIndex(), 3);  // c to the bottom
    EXPECT_EQ(texts(list), (QStringList{"a", "x", "c"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list.widgetAt(0), a.data());  // untouched rows keep their widgets
    EXPECT_EQ(list.widgetAt(2), c.data());
    EXPECT_EQ(made, 5);

    model.setStringList({"z"});
    EXPECT_EQ(texts(list), (QStringList{"z"}));
}

// Several to a row: the rows fill a grid left to right, and the rows after an inserted, removed or moved
// one shift into their new cells with the widgets they had.
TEST(ModelWidgetList, LaysItsRowsInAGridThatFollowsTheModel) {
    QStringListModel model(QStringList{"a", "b", "c", "d"});
    int made = 0;
    ModelWidgetList list(
        &model,
        [&](int row) {
            ++made;
            return new QLabel(model.index(row).data().toString());
        },
        nullptr, 4, 3);
    auto* grid = qobject_cast<QGridLayout*>(list.layout());
    ASSERT_NE(grid, nullptr);
    auto cells = [&] {
        EXPECT_EQ(grid->count(), list.count());  // no cell keeps a widget that left
        return cellsOf(list, *grid);
    };
    EXPECT_EQ(cells(), (QStringList{"a@0,0", "b@0,1", "c@0,2", "d@1,0"}));
    QPointer<QWidget> c = list.widgetAt(2), d = list.widgetAt(3);

    model.insertRows(0, 1);
    model.setData(model.index(0), "x");
    EXPECT_EQ(cells(), (QStringList{"x@0,0", "a@0,1", "b@0,2", "c@1,0", "d@1,1"}));
    model.removeRows(1, 2);
    EXPECT_EQ(cells(), (QStringList{"x@0,0", "c@0,1", "d@0,2"}));
    model.moveRows(QModelIndex(), 2, 1, QModelIndex(), 0);  // d to the front
    EXPECT_EQ(cells(), (QStringList{"d@0,0", "x@0,1", "c@0,2"}));
    model.setData(model.index(2), "y");  // a changed row gets a new widget in its own cell
    EXPECT_EQ(cells(), (QStringList{"d@0,0", "x@0,1", "y@0,2"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list.widgetAt(0), d.data());
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(made, 7);
}

// Fewer or more to a row (a narrower or wider screen): every row moves to its new cell with its widget, and
// the free width is shared by the columns in use only.
TEST(ModelWidgetList, AGridTakesAnotherNumberOfColumns) {
    QStringListModel model(QStringList{"a", "b", "c", "d", "e"});
    int made = 0;
    ModelWidgetList list(
        &model,
        [&](int row) {
            ++made;
            return new QLabel(model.index(row).data().toString());
        },
        nullptr, 4, 3);
    auto* grid = qobject_cast<QGridLayout*>(list.layout());
    ASSERT_NE(grid, nullptr);
    auto cells = [&] { return cellsOf(list, *grid); };
    std::vector<QPointer<QWidget>> before;
    for (int i = 0; i < list.count(); ++i) before.emplace_back(list.widgetAt(i));

    list.setColumns(2);
    EXPECT_EQ(list.columns(), 2);
    EXPECT_EQ(cells(), (QStringList{"a@0,0", "b@0,1", "c@1,0", "d@1,1", "e@2,0"}));
    EXPECT_EQ(grid->columnStretch(2), 0);  // the third column is no longer shared out
    list.setColumns(4);
    EXPECT_EQ(cells(), (QStringList{"a@0,0", "b@0,1", "c@0,2", "d@0,3", "e@1,0"}));
    EXPECT_EQ(grid->columnStretch(3), 1);
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.widgetAt(i), before[static_cast<std::size_t>(i)].data());
    EXPECT_EQ(made, 5);

    // A one-column list stays one.
    ModelWidgetList column(&model, [&](int row) { return new QLabel(model.index(row).data().toString()); });
    column.setColumns(3);
    EXPECT_EQ(column.columns(), 1);
}

// A new row's widget is placed in the list before it is shown, in a column and in a grid: never shown as a
// window of its own, even for a moment.
TEST(ModelWidgetList, ANewRowNeverShowsAsAWindow) {
    class WindowShows : public QObject {
    public:
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show)
                if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) ++count;
            return false;
        }
    } shows;
    QCoreApplication::instance()->installEventFilter(&shows);
    for (const int columns : {1, 3}) {
        QStringListModel model(QStringList{"a", "b"});
        ModelWidgetList list(
            &model, [&](int row) { return new QLabel(model.index(row).data().toString()); }, nullptr, 4, columns);
        model.insertRows(1, 2);
        model.setData(model.index(1), "x");
        EXPECT_EQ(list.count(), 4) << columns;
        EXPECT_EQ(shows.count, 0) << columns;
    }
    QCoreApplication::instance()->removeEventFilter(&shows);
}

}  // namespace
