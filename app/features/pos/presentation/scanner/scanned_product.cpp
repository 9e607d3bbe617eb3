/*
 * Checks a scanned product in steps, cheapest first: branch and menu are read from cubit state
 * already in memory, and only then is the warehouse stock awaited. Each refusal shows a warning
 * and answers false. The coroutine may outlive the screen across that one wait, so notices after
 * it go through a guarded pointer, while the cart is still filled.
 */
#include "features/pos/presentation/scanner/scanned_product.h"

#include "common/app_scope.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/catalog/domain/repos/warehouse_stock_repo.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "viewkit/snack_bar.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<bool> handleScannedProduct(QWidget* screen, Product product, WarehouseStockRepo& stock) {
    QPointer<QWidget> self(screen);
    AppScope& scope = AppScope::of(screen);
    auto& branch = scope.get<BranchCubit>();
    CartCubit& cart = scope.get<CartCubit>();  // the cart outlives the screen
    const auto* loaded = std::get_if<BranchLoaded>(&branch.state());
    // Only the first loaded branch counts, and an unset isOpen is taken as closed, as are a state
    // other than BranchLoaded and an empty list.
    const bool open = loaded && !loaded->branches.empty() && loaded->branches.front().isOpen.value_or(false);
    if (!open) {
        viewkit::showSnackBar(screen, {.message = "La sucursal está cerrada.", .kind = viewkit::Notice::Warning});
        co_return false;
    }
    bool onMenu = false;
    for (const BranchInventory& row : scope.get<BranchInventoryCubit>().activeInventory())
        onMenu = onMenu || row.productId == product.id;
    if (!onMenu) {
        viewkit::showSnackBar(
            screen, {.message = "Este producto está agotado o inactivo en el menú.", .kind = viewkit::Notice::Warning});
        co_return false;
    }
    const std::optional<std::string> warehouse = scope.get<AuthCubit>().activeWarehouse();
    // Without an active warehouse the stock check is skipped and the product is added.
    if (warehouse) {
        QCoro::Task<std::optional<WarehouseStock>> read = stock.fetchStockByWarehouseAndProduct(product.id, *warehouse);
        std::optional<WarehouseStock> found = co_await std::move(read);
        // A missing stock row is refused just like a quantity of 0 or below.
        if (!found || found->unrestricted <= 0) {
            if (self)
                viewkit::showSnackBar(
                    self, {.message = QString("❌ Sin stock disponible para: ") + QString::fromStdString(product.name),
                           .kind = viewkit::Notice::Warning});
            co_return false;
        }
    }
    cart.addToCart(product, {});
    if (self)
        viewkit::showSnackBar(self, {.message = "✅ " + QString::fromStdString(product.name) + " agregado al carrito",
                                     .kind = viewkit::Notice::Success,
                                     .duration = std::chrono::seconds(1)});
    co_return true;
}
