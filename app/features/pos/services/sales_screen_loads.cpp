/*
 * Starts the fetches behind the sales screen by calling state holders looked up in the given
 * scope. The fetch results are cast to void, so neither load function waits for a fetch or tells
 * its caller how one ended. startRegisterId picks the register id that loadSalesData can be given,
 * while refreshSalesData takes its ids from the user.
 */
#include "features/pos/services/sales_screen_loads.h"

#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "platform/log.h"
#include "viewkit/scope.h"

namespace salesscreen {

// An id that is set but empty is passed over like a missing one: cash "" with card "T2" gives
// "T2".
std::optional<std::string> startRegisterId(const AuthCubit& auth) {
    if (const auto& cash = auth.activeCash(); cash && !cash->empty()) return cash;
    if (const auto& card = auth.activeDebit(); card && !card->empty()) return card;
    return std::nullopt;
}

void loadSalesData(viewkit::Scope& scope, const std::string& branchId, const std::string& registerId,
                   const std::string& orgId) {
    (void)scope.get<BranchCubit>().fetchBranchById(branchId);
    (void)scope.get<BranchInventoryCubit>().fetchBranchInventory(branchId);
    corvane::log::console("🔵 Cargando categorías para branchId: " + branchId);
    (void)scope.get<CategoryCubit>().fetchCategoriesByBranchId(branchId);
    (void)scope.get<CatalogCubit>().fetchProductsByOrgId(orgId);
    (void)scope.get<OrganizationCubit>().fetchMyOrganization(orgId);
    (void)scope.get<CajaCubit>().fetchCajasByCajaId(registerId);
    (void)scope.get<ContactCubit>().fetchContactsByOrgId(orgId);
}

// The register comes from the user, not from startRegisterId, so it can differ from the one
// loadSalesData was given.
void refreshSalesData(viewkit::Scope& scope, const AppUser& user) {
    // A user without a branch still starts the inventory and category fetches, with "" as the
    // branch id.
    const std::string branchId = user.branchId.value_or("");
    (void)scope.get<BranchInventoryCubit>().fetchBranchInventory(branchId);
    (void)scope.get<CategoryCubit>().fetchCategoriesByBranchId(branchId);
    (void)scope.get<CatalogCubit>().fetchProductsByOrgId(user.orgId);
    (void)scope.get<OrganizationCubit>().fetchMyOrganization(user.orgId);
    (void)scope.get<CajaCubit>().fetchCajasByCajaId(user.cajaId.value_or(""));
}

}  // namespace salesscreen
