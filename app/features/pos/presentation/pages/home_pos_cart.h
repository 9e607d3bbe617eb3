#pragma once
// The sales screen's cart list: one entry per cart line (the line view and its option chips), kept in step
// with CartCubit row by row, so that changing one line rebuilds only that line's entry. The line being
// edited is highlighted; its actions go to CartCubit, and a tap starts editing the line's options.

#include "features/pos/presentation/cubits/cart_states.h"

#include <QWidget>

#include <functional>

namespace viewkit {
template <typename Item>
class ListModel;
}

class CartCubit;
class ModelWidgetList;
struct OrderPosItemData;

class HomePosCartList : public QWidget {
public:
    struct Hooks {
        std::function<CartLine()> editingLine;          // the line whose options are being edited
        std::function<void(const CartLine&)> editLine;  // a tap on a line
        std::function<void()> cancelEdit;               // an action touched the edited line
    };

    HomePosCartList(CartCubit& cart, Hooks hooks, QWidget* parent = nullptr);

    // Redraws the entries (the edited line is highlighted).
    void refresh();

private:
    QWidget* makeEntry(const CartLine& line);
    OrderPosItemData lineData(const CartLine& line);
    std::function<void()> lineAction(const CartLine& line, std::function<void(CartCubit&, const CartLine&)> op,
                                     bool endsEditing);

    CartCubit& cart_;
    Hooks hooks_;
    viewkit::ListModel<CartLine>* model_ = nullptr;
    ModelWidgetList* rows_ = nullptr;
    QWidget* empty_ = nullptr;
};
