#pragma once
// The sales screen, the page "Inicio" of the terminal. Left (HomePosLeftPanel): the header (greeting,
// branch and register chips, drive-thru line), the live clock, the scanner slot, the chosen customer, the
// cart lines and the summary with "Vaciar carrito". Right (HomePosRightPanel): the branch's open/close
// button and, while the branch is open, the product area (SalesCatalogPanel) and the action bar; while it
// is not, the closed panel. The page joins them through their hooks: it listens to the state holders, runs
// the operations, plugs in the scanner and the checkout (SalesCheckout: "Pagar", "Enviar Orden") and shows
// the once-per-screen cash-limit alert. Its rules (cart totals, the register charged, the takeaway default)
// are salesrules'; what it loads is salesscreen's.
//
// The page owns the sale being prepared (option editor, customer, takeaway flag); the cart belongs to
// CartCubit and survives the page.

#include "features/cajas/domain/entities/caja.h"
#include "features/catalog/domain/entities/product.h"
#include "features/contacts/domain/entities/contact.h"
#include "features/pos/presentation/cubits/cart_states.h"
#include "features/pos/presentation/options/option_editor.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class ActionButton;
class AuthCubit;
class HomePosLeftPanel;
class HomePosRightPanel;
class QToolButton;
class RegisterOpenWatch;
class SalesCatalogPanel;
struct ActionButtonOptions;
struct SalesScreenHooks;

class HomePosPage : public QWidget {
public:
    explicit HomePosPage(QWidget* parent = nullptr);
    ~HomePosPage() override;

    // --- the sale being prepared ---------------------------------------------------------------------
    // The option editor: the product whose options are chosen, or the cart line whose options are edited.
    const OptionEditor& editor() const { return *editor_; }
    const std::optional<Contact>& selectedContact() const { return selectedContact_; }
    bool isTakeaway() const { return isTakeaway_; }
    bool takeawayDefaultApplied() const { return takeawayDefaultApplied_; }
    bool cashLimitAlertShown() const { return cashLimitAlertShown_; }

    // Empties the option editor (keeps the recipe cache, the customer and the takeaway flag) and redraws.
    void resetCartItemEditor();
    void cancelCartItemEdit() { resetCartItemEditor(); }
    // Starts editing a cart line's options (a tap on the line).
    void editCartLine(const CartLine& line);
    void setCustomer(std::optional<Contact> contact);
    void toggleTakeaway();

    // --- operations ------------------------------------------------------------------------------------
    // Opens a closed branch or closes an open one; after a close the cart and the editor are emptied.
    // Failures reach the caller.
    QCoro::Task<void> toggleBranchStatus(bool isOpen);
    // "Cliente": the contact picker; a chosen contact becomes the customer.
    QCoro::Task<void> chooseCustomer();
    // "Caja": the register panel of activeCash, else the user's cajaId.
    QCoro::Task<void> openRegisterPanel();
    // "Actualizar datos".
    void refreshData();
    // "Vaciar carrito".
    void emptyCart();

    // Whether the loaded branch is open (the catalogue side and the scanner show only then).
    bool branchOpen() const;

    QWidget* productArea() const;
    ActionButton* actionButton(const QString& label) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The catalogue side and the checkout.
    QWidget* buildProductArea();
    QWidget* buildScannerSlot(const std::string& orgId);
    std::function<void()> sendOrderAction();
    std::function<void()> payAction();
    std::function<void()> addToCartAction();
    QString addButtonLabel() const;
    SalesScreenHooks checkoutHooks();
    void onEditorChanged();
    void refreshAddButton();
    void handleScannedProduct(const Product& product);
    QCoro::Task<void> loadSelectedToppingRecipes(Product product, bool applyDefaults);

    void start();
    // The cloud came back after it was lost: loads again what start() loaded.
    void reloadAfterReconnect();
    void listenToStateHolders();
    std::vector<ActionButtonOptions> actionOptions();
    void followCheckoutBusy();
    // Redraws the cart entries after the edited line changed.
    void rebuildCart();
    void updateActionBar();
    void watchRegisters();
    void maybeAlertCashLimit(const std::optional<Caja>& reg);

    AuthCubit* authCubit_ = nullptr;
    std::unique_ptr<OptionEditor> editor_;
    QPointer<SalesCatalogPanel> catalogPanel_;
    CartLine shownEditingLine_;  // the edited line the cart list last highlighted
    std::optional<Contact> selectedContact_;
    bool cashLimitAlertShown_ = false;
    bool isTakeaway_ = false;
    bool takeawayDefaultApplied_ = false;
    // A sale ended before the user's register was known: its takeaway default is set once it loads.
    bool takeawayDefaultAfterSale_ = false;

    HomePosLeftPanel* left_ = nullptr;
    HomePosRightPanel* right_ = nullptr;
    QToolButton* refresh_ = nullptr;
    RegisterOpenWatch* payWatch_ = nullptr;
    RegisterOpenWatch* cajaWatch_ = nullptr;
};
