// The catalogue side and the checkout of the sales screen: the product area (category bar, product grid,
// option strip), the scanner slot, the add button and the two checkout buttons. This is where they join
// the frame; until an action is given here its button stays drawn and locked.

#include "app/app_scope.h"
#include "features/catalog/data/firebase_warehouse_stock_repo.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/grid/sales_catalog_panel.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/scanner/barcode_scanner_widget.h"
#include "features/pos/presentation/scanner/scanned_product.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "services/barcode_service.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The page's checkout, made on first use as a child of the page.
SalesCheckout* checkoutOf(HomePosPage* page, SalesScreenHooks hooks) {
    if (auto* c = page->findChild<SalesCheckout*>(QString(), Qt::FindDirectChildrenOnly)) return c;
    return new SalesCheckout(page, std::move(hooks), page);
}

// The screen's checks and the cart for a scanned product (the scanner panel waits for the answer).
QCoro::Task<bool> scanAndAdd(QPointer<HomePosPage> page, Product product) {
    if (!page) co_return false;
    FirebaseWarehouseStockRepo stock;
    const bool added = co_await ::handleScannedProduct(page, product, stock);
    co_return added;
}

}  // namespace

QWidget* HomePosPage::buildProductArea() {
    auto* area = new QWidget;
    area->setObjectName("HomePosProductArea");
    auto* col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 0, 0);
    catalogPanel_ = new SalesCatalogPanel(AppScope::of(this), *editor_);
    connect(catalogPanel_, &SalesCatalogPanel::editorChanged, this, [this] { onEditorChanged(); });
    col->addWidget(catalogPanel_, 1);
    return area;
}

void HomePosPage::onEditorChanged() {
    // The cart list highlights the edited line: redraw it only when that line changes.
    if (editor_->editingItem() != shownEditingLine_) {
        shownEditingLine_ = editor_->editingItem();
        rebuildCart();
    }
    refreshAddButton();
}

void HomePosPage::refreshAddButton() {
    // Enabled while a product is configured and no recipe is loading; its label follows the editing.
    for (const QString& label : {QStringLiteral("Agregar al carrito"), QStringLiteral("Actualizar artículo")})
        if (ActionButton* add = actionButton(label)) {
            add->setText(addButtonLabel());
            add->setLocked(!editor_->canCommit());
            break;
        }
}

QWidget* HomePosPage::buildScannerSlot(const std::string& orgId) {
    BarcodeScannerWidget::Services services;
    services.isEnabled = [] { return BarcodeService::isScannerEnabled(); };
    services.findProductBySku = [](std::string code, std::string org) {
        return BarcodeService::findProductBySku(std::move(code), std::move(org));
    };
    QPointer<HomePosPage> self(this);
    return new BarcodeScannerWidget(
        orgId, [self](Product product) { return scanAndAdd(self, std::move(product)); }, services);
}

void HomePosPage::followCheckoutBusy() {
    // While a sale or an order is posted the two checkout buttons show that they are working.
    SalesCheckout* checkout = checkoutOf(this, checkoutHooks());
    for (const QString& label : {QStringLiteral("Pagar"), QStringLiteral("Enviar Orden")}) {
        ActionButton* b = actionButton(label);
        if (!b) continue;
        b->setBusy(SalesCheckout::isBusy());
        connect(checkout, &SalesCheckout::busyChanged, b, [b](bool busy) { b->setBusy(busy); });
    }
}

std::function<void()> HomePosPage::sendOrderAction() {
    return [this] { checkoutOf(this, checkoutHooks())->sendOrderToKitchen(); };
}

std::function<void()> HomePosPage::payAction() {
    return [this] { checkoutOf(this, checkoutHooks())->pay(); };
}

SalesScreenHooks HomePosPage::checkoutHooks() {
    SalesScreenHooks hooks;
    QPointer<HomePosPage> self(this);
    hooks.isTakeaway = [self] { return self && self->isTakeaway_; };
    hooks.setTakeaway = [self](bool on) {
        if (!self) return;
        self->isTakeaway_ = on;
        self->updateActionBar();
    };
    hooks.selectedContactId = [self]() -> std::optional<std::string> {
        if (!self || !self->selectedContact_) return std::nullopt;
        return self->selectedContact_->id;
    };
    hooks.clearContact = [self] {
        if (self) self->setCustomer(std::nullopt);
    };
    hooks.resetOptionEditor = [self] {
        if (self) self->resetCartItemEditor();
    };
    return hooks;
}

std::function<void()> HomePosPage::addToCartAction() {
    QPointer<HomePosPage> self(this);
    return [self] {
        if (self && self->catalogPanel_) self->catalogPanel_->commit();
    };
}

QString HomePosPage::addButtonLabel() const {
    return editor_->isEditing() ? QStringLiteral("Actualizar artículo") : QStringLiteral("Agregar al carrito");
}

void HomePosPage::handleScannedProduct(const Product& product) {
    scanAndAdd(QPointer<HomePosPage>(this), product);  // not awaited
}

QCoro::Task<void> HomePosPage::loadSelectedToppingRecipes(Product product, bool applyDefaults) {
    co_await editor_->loadSelectedToppingRecipes(std::move(product), applyDefaults);
}
