// Every repository and state holder of the root view is registered here, one line each, in the order of
// the root view's tables. A repository or state holder joins by adding its line (and its include).
//
//   repository:    scope.put<CajasRepo>(std::make_unique<FirebaseCajasRepo>());
//   state holder:  scope.provide<CajaCubit>([](AppScope& s) { return std::make_unique<CajaCubit>(s.get<CajasRepo>()); });

#include "app/app_registry.h"

#include "app/unavailable_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/organization/data/firebase_branch_repo.h"
#include "features/organization/data/firebase_organization_repo.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"

#include <memory>

void registerRepositories(AppScope& scope) {
    // 1 AuthRepo. Until FirebaseAuthRepo is part of the module, the session runs on the repository that
    // reports nobody signed in (the home shows the sign-in page).
    scope.put<AuthRepo>(std::make_unique<UnavailableAuthRepo>("authentication is not available in this build"));
    scope.put<OrganizationRepo>(std::make_unique<FirebaseOrganizationRepo>());  // 5
    scope.put<BranchesRepo>(std::make_unique<FirebaseBranchRepo>());            // 6
    // 2 SaleRepo, 3 CajasRepo, 4 OrdersRepo, 5 OrganizationRepo, 6 BranchesRepo, 7 BranchInventoryRepo,
    // 8 CategoryRepo, 9 SearchRepo, 10 ProductRequestRepo, 11 ContactRepo, 12 InvoiceRepo,
    // 13 PrinterConfigRepo: one line each, here, in this order.
}

void registerStateHolders(AppScope& scope) {
    // 1 AuthCubit: checks the signed-in user as soon as it is made.
    scope.provide<AuthCubit>([](AppScope& s) {
        auto cubit = std::make_unique<AuthCubit>(s.get<AuthRepo>());
        (void)cubit->checkAuth();
        return cubit;
    });
    scope.provide<OrganizationCubit>(  // 10
        [](AppScope& s) { return std::make_unique<OrganizationCubit>(s.get<OrganizationRepo>()); });
    scope.provide<BranchCubit>([](AppScope&) { return std::make_unique<BranchCubit>(); });  // 11
    // 2 RestaurantCubit, 3 CartCubit, 4 CartKioskCubit, 5 SalesCubit, 6 CajaCubit, 7 CatalogCubit (with a
    // FirebaseCatalogRepo of its own), 8 OrderCubit, 9 ContactCubit, 10 OrganizationCubit, 11 BranchCubit,
    // 12 BranchInventoryCubit, 13 CategoryCubit, 14 ProductRequestCubit, 15 SearchCubit,
    // 16 PrinterConfigCubit: one line each, here, in this order.
}
