// Every repository and state holder of the root view is registered here, one line each, in the order of
// the root view's tables. A repository or state holder joins by adding its line (and its include).
//
//   repository:    scope.put<CajasRepo>(std::make_unique<FirebaseCajasRepo>());
//   state holder:  scope.provide<CajaCubit>([](AppScope& s) { return std::make_unique<CajaCubit>(s.get<CajasRepo>());
//   });

#include "app/app_registry.h"

#include "cloud/auth.h"
#include "cloud/firestore.h"
#include "features/auth/data/firebase_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/data/firebase_register_repo.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/data/firebase_branch_inventory.h"
#include "features/catalog/data/firebase_category_repo.h"
#include "features/catalog/data/firebase_product_request_repo.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/cart_kiosk_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/catalog/presentation/cubits/restaurant_cubit.h"
#include "features/contacts/data/firebase_contact_repo.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/domain/order_operations.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/organization/data/firebase_branch_repo.h"
#include "features/organization/data/firebase_organization_repo.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/data/firebase_printer_config_repo.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/pos/services/checkout_flow.h"
#include "features/sales/data/firebase_invoice_repo.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "features/search/data/firebase_search_repo.h"
#include "features/search/presentation/cubits/search_cubit.h"

#include <memory>

// Each repository is built while this runs, and the scope takes ownership of it under its
// interface type, the type the factories below ask for. An exception leaves the function at once:
// entries already put stay registered and the later ones are missing. MyApp catches it and adds
// UnavailableAuthRepo only if AuthRepo is among the missing.
void registerRepositories(AppScope& scope) {
    // Fetched before the first put, so if this call throws, nothing has been registered yet and
    // the session falls back on MyApp's substitute AuthRepo.
    auto& db = cloud::Firestore::instance();
    scope.put<AuthRepo>(std::make_unique<FirebaseAuthRepo>());                          // 1
    scope.put<SaleRepo>(std::make_unique<FirebaseSalesRepo>());                         // 2
    scope.put<CajasRepo>(std::make_unique<FirebaseCajasRepo>(db));                      // 3
    scope.put<OrdersRepo>(std::make_unique<FirebaseOrderRepo>(db));                     // 4
    scope.put<OrganizationRepo>(std::make_unique<FirebaseOrganizationRepo>());          // 5
    scope.put<BranchesRepo>(std::make_unique<FirebaseBranchRepo>());                    // 6
    scope.put<BranchInventoryRepo>(std::make_unique<FirebaseBranchInventoryRepo>(db));  // 7
    scope.put<CategoryRepo>(std::make_unique<FirebaseCategoryRepo>(db));                // 8
    scope.put<SearchRepo>(std::make_unique<FirebaseSearchRepo>());                      // 9
    scope.put<ProductRequestRepo>(std::make_unique<FirebaseProductRequestRepo>(db));    // 10
    scope.put<ContactRepo>(std::make_unique<FirebaseContactRepo>(db));                  // 11
    scope.put<InvoiceRepo>(std::make_unique<FirebaseInvoiceRepo>());                    // 12
    scope.put<PrinterConfigRepo>(std::make_unique<FirebasePrinterConfigRepo>(db));      // 13
}

// Only factories are stored here; none of them runs during this call. Each is given the scope, and
// its s.get calls make whatever it depends on first, so the order of the lines does not decide the
// order of construction. The first request for CheckoutFlow, for example, also makes SalesCubit
// and CartCubit if no view has used them yet.
void registerStateHolders(AppScope& scope) {
    // 1 AuthCubit: checks the signed-in user as soon as it is made.
    scope.provide<AuthCubit>([](AppScope& s) {
        // MyApp::build asks for this holder right after attaching the scope, so this factory runs
        // at start-up. The AuthRepo it finds may be the Firebase one or MyApp's substitute.
        auto cubit = std::make_unique<AuthCubit>(s.get<AuthRepo>());
        // A session the cloud ends (expired, revoked) sends the cashier back to the sign-in page.
        if (cloud::Auth::hasInstance()) {
            // Reached only when the cloud authentication exists, so a run on the substitute
            // repository makes no connection.
            cloud::Auth* auth = &cloud::Auth::instance();
            AuthCubit* raw = cubit.get();
            // Queued: the refusal may come in the middle of another step of the session.
            QObject::connect(
                auth, &cloud::Auth::sessionRefused, raw, [raw] { raw->sessionEnded(); }, Qt::QueuedConnection);
        }
        (void)cubit->checkAuth();
        // The check starts after the connection is made, so a refusal raised during it is heard.
        // Its task is not awaited, so the holder may be handed out before the answer is in.
        // Returning moves only the ownership: the object stays at the address held in raw, which
        // is also the connection's context, so destroying the cubit ends the connection.
        return cubit;
    });
    // This factory and the next two read nothing from the scope, so they do not depend on a
    // repository having been registered.
    scope.provide<RestaurantCubit>([](AppScope&) { return std::make_unique<RestaurantCubit>(); });           // 2
    scope.provide<CartCubit>([](AppScope&) { return std::make_unique<CartCubit>(); });                       // 3
    scope.provide<CartKioskCubit>([](AppScope&) { return std::make_unique<CartKioskCubit>(); });             // 4
    // OrderOperations and CheckoutFlow fetch this same instance, so they work on the sales state
    // that the views see.
    scope.provide<SalesCubit>([](AppScope& s) { return std::make_unique<SalesCubit>(s.get<SaleRepo>()); });  // 5
    scope.provide<CajaCubit>([](AppScope& s) { return std::make_unique<CajaCubit>(s.get<CajasRepo>()); });   // 6
    scope.provide<CatalogCubit>([](AppScope&) { return std::make_unique<CatalogCubit>(); });  // 7, its own repository
    // The checkout flow is given the same OrdersRepo directly, so orders are reached both through
    // this holder and past it.
    scope.provide<OrderCubit>([](AppScope& s) { return std::make_unique<OrderCubit>(s.get<OrdersRepo>()); });  // 8
    scope.provide<ContactCubit>(                                                                               // 9
        [](AppScope& s) { return std::make_unique<ContactCubit>(s.get<ContactRepo>(), s.get<InvoiceRepo>()); });
    scope.provide<OrganizationCubit>(  // 10
        [](AppScope& s) { return std::make_unique<OrganizationCubit>(s.get<OrganizationRepo>()); });
    // Takes Firestore itself and not the BranchesRepo of the scope, so another BranchesRepo put
    // there has no effect on this holder. The instance is looked up on first use, not at
    // registration.
    scope.provide<BranchCubit>(  // 11
        [](AppScope&) { return std::make_unique<BranchCubit>(cloud::Firestore::instance()); });
    scope.provide<BranchInventoryCubit>(
        [](AppScope& s) { return std::make_unique<BranchInventoryCubit>(s.get<BranchInventoryRepo>()); });  // 12
    scope.provide<CategoryCubit>(
        [](AppScope& s) { return std::make_unique<CategoryCubit>(s.get<CategoryRepo>()); });  // 13
    scope.provide<ProductRequestCubit>([](AppScope& s) {                                      // 14
        // The inventory repository is the same object that BranchInventoryCubit uses.
        return std::make_unique<ProductRequestCubit>(s.get<ProductRequestRepo>(), s.get<BranchInventoryRepo>());
    });
    scope.provide<SearchCubit>(
        [](AppScope&) { return std::make_unique<SearchCubit>(); });  // 15, made without its repository
    scope.provide<PrinterConfigCubit>(                               // 16
        [](AppScope& s) { return std::make_unique<PrinterConfigCubit>(s.get<PrinterConfigRepo>()); });
    // The orders view's payments and cancellations: one whose answer was lost outlives the view.
    scope.provide<OrderOperations>([](AppScope& s) { return std::make_unique<OrderOperations>(s.get<SalesCubit>()); });
    // The cart's operations, shared by every sales screen: an operation whose answer was lost outlives the
    // screen that started it.
    scope.provide<CheckoutFlow>([](AppScope& s) {
        // The context callback below is called after this factory has returned, so it keeps the
        // scope's address. The scope must stay alive and in place for as long as the flow may call
        // it.
        AppScope* root = &s;
        // Sources holds borrowed addresses; the scope keeps ownership of the holders and the
        // repository. The context is a callback and not a value, so the terminal's context is read
        // anew whenever the flow asks, not fixed when the flow is made.
        return std::make_unique<CheckoutFlow>(
            CheckoutFlow::Sources{.sales = &s.get<SalesCubit>(),
                                  .cart = &s.get<CartCubit>(),
                                  .orders = &s.get<OrdersRepo>(),
                                  .context = [root] { return TerminalContext::read(*root); }});
    });
}
