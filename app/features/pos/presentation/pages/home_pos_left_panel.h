#pragma once
// The sales screen's left column: the header (greeting, branch and register chips, drive-thru line), the
// live clock, the scanner slot, the chosen customer, the cart lines and the summary with "Vaciar carrito".
// It draws what the state holders and its hooks give; every action goes back through its hooks.

#include "features/cajas/domain/entities/caja.h"
#include "features/contacts/domain/entities/contact.h"
#include "features/pos/presentation/cubits/cart_states.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class HomePosCartList;
class QVBoxLayout;

class HomePosLeftPanel : public QWidget {
public:
    struct Hooks {
        // The scanner panel for the organisation, shown while the branch is open.
        std::function<QWidget*(const std::string& orgId)> makeScanner;
        // The header has shown the user's register (none before the registers load).
        std::function<void(const std::optional<Caja>&)> registerShown;
        std::function<bool()> branchIsOpen;
        std::function<std::optional<Contact>()> customer;
        std::function<void()> onClearCustomer;  // the customer bar's close button
        std::function<void()> onEmptyCart;      // "Vaciar carrito"
        // The cart line whose options are being edited, a tap on a line, and the end of its editing.
        std::function<CartLine()> editingLine;
        std::function<void(const CartLine&)> editLine;
        std::function<void()> cancelEdit;
    };

    HomePosLeftPanel(Hooks hooks, QWidget* parent);

    void rebuildHeader();
    void rebuildScannerSlot();
    void rebuildCustomerBar();
    void rebuildSummary();
    // Redraws the cart entries (the edited line is highlighted).
    void refreshCart();
    void setWide(bool wide);

private:
    Hooks hooks_;
    QVBoxLayout* headerSlot_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* scannerSlot_ = nullptr;
    QWidget* scanner_ = nullptr;
    std::optional<bool> scannerShownOpen_;
    QVBoxLayout* customerSlot_ = nullptr;
    QWidget* customerBar_ = nullptr;
    HomePosCartList* cart_ = nullptr;
    QVBoxLayout* summarySlot_ = nullptr;
    QWidget* summary_ = nullptr;
};
