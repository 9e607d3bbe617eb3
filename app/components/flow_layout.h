#pragma once
// A layout that places its items left to right and wraps them onto new rows when the width runs out
// (cards on narrow windows, option chips under a cart line).

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 8, int vSpacing = 8);
    ~FlowLayout() override;

    // `w` (one of the items) stands at the right end of the row it lands in: beside the others when they
    // leave it room, else alone on the next row (a bar's action button on a small screen).
    void setTrailing(QWidget* w) { trailing_ = w; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), true); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool measureOnly) const;
    QList<QLayoutItem*> items_;
    int hSpacing_, vSpacing_;
    QWidget* trailing_ = nullptr;
};
