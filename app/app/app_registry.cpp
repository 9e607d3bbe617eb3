// Every repository and state holder of the root view is registered here, one line each, in the order of
// the root view's tables. A repository or state holder joins by adding its line (and its include).
//
//   repository:    scope.put<CajasRepo>(std::make_unique<FirebaseCajasRepo>());
//   state holder:  scope.provide<CajaCubit>([](AppScope& s) { return std::make_unique<CajaCubit>(s.get<CajasRepo>()); });

#include "app/app_registry.h"

#include "cloud/firestore.h"
#include "features/auth/data/firebase_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/data/firebase_register_repo.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/data/firebase_branch_inventory.h"
#include "features/catalog/data/firebase_category_repo.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/contacts/data/firebase_contact_repo.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/sales/data/firebase_invoice_repo.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "features/organization/data/firebase_branch_repo.h"
#include "features/organization/data/firebase_organization_repo.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"

#include <memory>

namespace {
// State holders that share a repository with others hold it without owning it: the scope owns every
// repository and destroys the state holders first.
template <typename T>
std::shared_ptr<T> borrowed(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}
}  // namespace

void registerRepositories(AppScope& scope) {
    auto& db = cloud::Firestore::instance();
    scope.put<AuthRepo>(std::make_unique<FirebaseAuthRepo>());                          // 1
    scope.put<SaleRepo>(std::make_unique<FirebaseSalesRepo>());                         // 2
    scope.put<CajasRepo>(std::make_unique<FirebaseCajasRepo>(db));                      // 3
    scope.put<OrdersRepo>(std::make_unique<FirebaseOrderRepo>(db));                     // 4
    scope.put<OrganizationRepo>(std::make_unique<FirebaseOrganizationRepo>());          // 5
    scope.put<BranchesRepo>(std::make_unique<FirebaseBranchRepo>());                    // 6
    scope.put<BranchInventoryRepo>(std::make_unique<FirebaseBranchInventoryRepo>(db));  // 7
    scope.put<CategoryRepo>(std::make_unique<FirebaseCategoryRepo>(db));                // 8
    // 9 SearchRepo, 10 ProductRequestRepo: with their features.
    scope.put<ContactRepo>(std::make_unique<FirebaseContactRepo>(db));                  // 11
    scope.put<InvoiceRepo>(std::make_unique<FirebaseInvoiceRepo>());                    // 12
    // 13 PrinterConfigRepo: with its feature.
}

void registerStateHolders(AppScope& scope) {
    // 1 AuthCubit: checks the signed-in user as soon as it is made.
    scope.provide<AuthCubit>([](AppScope& s) {
        auto cubit = std::make_unique<AuthCubit>(s.get<AuthRepo>());
        (void)cubit->checkAuth();
        return cubit;
    });
    // 2 RestaurantCubit: with its feature.
    scope.provide<CartCubit>([](AppScope&) { return std::make_unique<CartCubit>(); });  // 3
    // 4 CartKioskCubit: with its feature.
    scope.provide<SalesCubit>([](AppScope& s) { return std::make_unique<SalesCubit>(s.get<SaleRepo>()); });  // 5
    scope.provide<CajaCubit>([](AppScope& s) { return std::make_unique<CajaCubit>(borrowed(s.get<CajasRepo>())); });  // 6
    scope.provide<CatalogCubit>([](AppScope&) { return std::make_unique<CatalogCubit>(); });  // 7, its own repository
    scope.provide<OrderCubit>([](AppScope& s) { return std::make_unique<OrderCubit>(borrowed(s.get<OrdersRepo>())); });  // 8
    scope.provide<ContactCubit>(  // 9
        [](AppScope& s) { return std::make_unique<ContactCubit>(s.get<ContactRepo>(), s.get<InvoiceRepo>()); });
    scope.provide<OrganizationCubit>(  // 10
        [](AppScope& s) { return std::make_unique<OrganizationCubit>(s.get<OrganizationRepo>()); });
    scope.provide<BranchCubit>([](AppScope&) { return std::make_unique<BranchCubit>(); });  // 11
    scope.provide<BranchInventoryCubit>(
        [](AppScope& s) { return std::make_unique<BranchInventoryCubit>(s.get<BranchInventoryRepo>()); });  // 12
    scope.provide<CategoryCubit>([](AppScope& s) { return std::make_unique<CategoryCubit>(s.get<CategoryRepo>()); });  // 13
    // 14 ProductRequestCubit, 15 SearchCubit, 16 PrinterConfigCubit: with their features.
}
