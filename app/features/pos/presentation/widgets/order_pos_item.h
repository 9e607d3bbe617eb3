#pragma once
// One cart line on the sales screen: a dark card (image, name, "Precio: ", "x " quantity, "Total") that
// slides sideways to reveal its actions: from the start side "Agregar" and "Restar" (the pane stays open so
// that several units go in a row), from the end side "Eliminar" (closes the pane). A tap edits the line;
// an amber border marks the line being edited. setData() refreshes a shown line in place (its figures,
// its actions, the editing mark), keeping an open pane open.

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

struct OrderPosItemData {
    QString imageUrl;
    QString name;
    QString quantityText;
    QString unitPriceText;
    QString totalText;
    std::function<void()> onAdd, onSubtract, onDelete, onTap;
    bool isEditing = false;
};

class OrderPosItem : public QWidget {
public:
    enum class Pane { None, Start, End };
    explicit OrderPosItem(OrderPosItemData data, QWidget* parent = nullptr);
    void setData(OrderPosItemData data);

    Pane openPane() const { return pane_; }
    void openStartActions() { setPane(Pane::Start); }
    void openEndActions() { setPane(Pane::End); }
    void closeActions() { setPane(Pane::None); }
    bool isEditing() const { return d_.isEditing; }

    QSize sizeHint() const override { return {320, 92}; }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setPane(Pane p);
    void place(int offset);
    QAbstractButton* action(const QString& name, const QString& label, int icon,
                            std::function<void()> OrderPosItemData::*run, bool closeAfter);

    OrderPosItemData d_;
    QWidget* card_;
    QLabel* price_ = nullptr;
    QLabel* quantity_ = nullptr;
    QLabel* total_ = nullptr;
    QWidget* startActions_;
    QWidget* endActions_;
    Pane pane_ = Pane::None;
    int pressX_ = -1;
    int dragOffset_ = 0;
    bool dragged_ = false;
};
