// The widget column that follows a list model: only the rows concerned get new widgets.
#include "components/model_widget_list.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace {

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

}  // namespace
