#pragma once
// The sales screen's left column: the header (greeting, branch and register chips, drive-thru line), the
// live clock, the scanner slot, the chosen customer, the cart lines and the summary with "Vaciar carrito".
// It draws what the state holders and its page hold; every action goes back to the page.

#include "features/cajas/domain/entities/caja.h"
#include "features/pos/presentation/cubits/cart_states.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace viewkit {
template <typename Item>
class ListModel;
}

class CartCubit;
class HomePosPage;
class ModelWidgetList;
class QVBoxLayout;
struct OrderPosItemData;

class HomePosLeftPanel : public QWidget {
public:
    struct Hooks {
        // The scanner panel for the organisation, shown while the branch is open.
        std::function<QWidget*(const std::string& orgId)> makeScanner;
        // The header has shown the user's register (none before the registers load).
        std::function<void(const std::optional<Caja>&)> registerShown;
    };

    HomePosLeftPanel(HomePosPage& page, Hooks hooks, QWidget* parent);

    void rebuildHeader();
    void rebuildScannerSlot();
    void rebuildCustomerBar();
    void rebuildSummary();
    // Redraws the cart entries (the edited line is highlighted).
    void refreshCart();
    void setWide(bool wide);

private:
    // The cart list (home_pos_cart.cpp): one entry per line, kept in step with the cart row by row.
    void buildCartList();
    QWidget* makeCartEntry(const CartLine& line);
    OrderPosItemData cartLineData(const CartLine& line);
    std::function<void()> cartLineAction(const CartLine& line, std::function<void(CartCubit&, const CartLine&)> op,
                                         bool endsEditing);

    HomePosPage& page_;
    Hooks hooks_;
    QVBoxLayout* headerSlot_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* scannerSlot_ = nullptr;
    QWidget* scanner_ = nullptr;
    std::optional<bool> scannerShownOpen_;
    QVBoxLayout* customerSlot_ = nullptr;
    QWidget* customerBar_ = nullptr;
    QVBoxLayout* cartSlot_ = nullptr;
    viewkit::ListModel<CartLine>* cartModel_ = nullptr;
    ModelWidgetList* cartRows_ = nullptr;
    QWidget* cartEmpty_ = nullptr;
    QVBoxLayout* summarySlot_ = nullptr;
    QWidget* summary_ = nullptr;
};
