// The catalogue side and the checkout of the sales screen: the product area (category bar, product grid,
// option strip), the scanner slot, the add button and the two checkout buttons. This is where they join
// the frame; until an action is given here its button stays drawn and locked.

#include "features/pos/presentation/pages/home_pos_page.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget* HomePosPage::buildProductArea() {
    auto* area = new QWidget;
    area->setObjectName("HomePosProductArea");
    auto* col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 0, 0);
    col->addStretch(1);
    return area;
}

QWidget* HomePosPage::buildScannerSlot(const std::string& orgId) {
    (void)orgId;
    return nullptr;
}

std::function<void()> HomePosPage::sendOrderAction() { return nullptr; }

std::function<void()> HomePosPage::payAction() { return nullptr; }

std::function<void()> HomePosPage::addToCartAction() { return nullptr; }

QString HomePosPage::addButtonLabel() const {
    return editor_.editingCartItem ? QStringLiteral("Actualizar artículo") : QStringLiteral("Agregar al carrito");
}

void HomePosPage::handleScannedProduct(const Product& product) { (void)product; }

QCoro::Task<void> HomePosPage::loadSelectedToppingRecipes(Product product, bool applyDefaults) {
    (void)product;
    (void)applyDefaults;
    co_return;
}
